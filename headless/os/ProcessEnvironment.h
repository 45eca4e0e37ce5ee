// Setting a variable in this process's environment, where the plug-ins loaded afterwards read it.
// ProcessEnvironmentPosix.cpp implements it with setenv; ProcessEnvironmentWin32.cpp sets both
// the process's environment block (a DLL with a C runtime of its own copies it at its start)
// and the shared C runtime's copy, which getenv reads.
#pragma once

#include <string>

namespace ffglhost {

// Sets `name` to `value` (UTF-8; give a non-empty value, as Windows drops empty variables).
// False when the system refuses it.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace ffglhost
