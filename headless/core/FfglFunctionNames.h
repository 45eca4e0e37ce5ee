// The names of plugMain's function codes as FFGL.h spells them ("FF_INSTANTIATE_GL" for 18),
// for messages about a call.
#pragma once

#include "ffgl/FFGL.h"

namespace headless {

// The constant's name, or "an unknown function" for a code FFGL.h does not define.
const char* ffglFunctionName(FFUInt32 functionCode);

}  // namespace headless
