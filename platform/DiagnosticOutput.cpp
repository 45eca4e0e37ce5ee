#include "DiagnosticOutput.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform {

void writeDiagnostic(const std::string& text) {
#if defined(_WIN32)
    OutputDebugStringA((text + "\n").c_str());
#endif
    // Linux has no debugger output channel: standard output alone carries the text. One
    // fwrite keeps the line whole when other threads print too.
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
