/*
 * Writes the process's block as UTF-16, then the C runtime's copy from the unconverted bytes.
 */
#include "headless/os/ProcessEnvironment.h"

#include <windows.h>

#include <cstdlib>

#include "headless/os/WideText.h"

namespace ffglhost {

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    const bool process = ::SetEnvironmentVariableW(headless::wideFromUtf8(name).c_str(),
                                                   headless::wideFromUtf8(value).c_str()) != 0;
    // The runtime's copy is attempted only once the block has accepted the value.
    return process && _putenv_s(name.c_str(), value.c_str()) == 0;
}

}  // namespace ffglhost
