// Diagnostics where the system has no debugger output channel (Linux): standard output alone.
#include "DiagnosticOutput.h"

#include <cstdio>

namespace platform {

void writeDiagnostic(const std::string& text) {
    // One fwrite keeps the line whole when other threads print too.
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
