// The address of a GL function as a context's lookup gives it, to be cast to its real type.
#pragma once

namespace headless {

using GlFunctionAddress = void (*)();

}  // namespace headless
