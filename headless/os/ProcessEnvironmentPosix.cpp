/*
 * Sets the variable through setenv, whose final 1 replaces an existing value.
 */
#include "headless/os/ProcessEnvironment.h"

#include <cstdlib>

namespace ffglhost {

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace ffglhost
