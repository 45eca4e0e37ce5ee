#include "TestPlatform.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace vyrtest {

bool SetEnvironmentValue(const char* name, const char* value) {
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

bool EnvironmentKeepsEmptyValues() { return true; }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

std::set<std::string> ExportedFunctionNames(const std::string& path) {
    std::set<std::string> symbols;
    FILE* pipe = popen(("nm -D --defined-only '" + path + "' 2>&1").c_str(), "r");
    if (!pipe) return symbols;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) symbols.insert(name);
    }
    pclose(pipe);
    return symbols;
}

// Mesa unloads its driver when the last display is terminated; a leak checker then cannot name
// what the driver keeps for the process and would blame whatever is loaded at those addresses
// later.
void PinGlDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") || std::strstr(name, "libLLVM")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace vyrtest
