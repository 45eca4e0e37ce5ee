// The module's table of exported functions holds exactly the two FFGL entry points.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestPlatform.h"

namespace {

TEST(ModuleExports, ExactlyPlugMainAndSetLogCallback) {
    for (const char* path : {VYR_MODULE_PATH, VYR_PASSTHROUGH_PATH}) {
        EXPECT_EQ(vyrtest::ExportedFunctionNames(path), (std::set<std::string>{"SetLogCallback", "plugMain"})) << path;
    }
}

}  // namespace
