// The module's dynamic symbol table holds exactly the two FFGL entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> definedDynamicSymbols(const std::string& path) {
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

TEST(ModuleExports, ExactlyPlugMainAndSetLogCallback) {
    for (const char* path : {VYR_MODULE_PATH, VYR_PASSTHROUGH_PATH}) {
        EXPECT_EQ(definedDynamicSymbols(path), (std::set<std::string>{"SetLogCallback", "plugMain"})) << path;
    }
}

}  // namespace
