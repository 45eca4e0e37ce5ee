// Diagnostics on Windows: the debugger's output (OutputDebugStringA, which tools such as
// DebugView show while a host runs) and standard output.
#include "DiagnosticOutput.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void writeDiagnostic(const std::string& text) {
    const std::string line = text + "\n";
    OutputDebugStringA(line.c_str());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
