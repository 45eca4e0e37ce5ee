// Where diagnostic texts (shader compile and link errors) go: the debugger output where the
// platform has one, and standard output, each text followed by a line break.
#pragma once

#include <string>

namespace platform {

void writeDiagnostic(const std::string& text);

}  // namespace platform
