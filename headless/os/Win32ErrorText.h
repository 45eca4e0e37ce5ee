// What a Windows error code (GetLastError) means, as the system words it. Windows only.
#pragma once

#include <string>

namespace headless {

// "The specified module could not be found. (error 126)": the system's message in UTF-8,
// without its trailing line break, and the number. Just "error N" if the system has no text.
std::string win32ErrorText(unsigned long code);

}  // namespace headless
