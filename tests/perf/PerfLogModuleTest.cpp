// The performance log through the built module, switched on the way a user switches it on: a
// "perf_on" marker in the "VyrFX" folder of the user's documents, which the module finds by
// itself (Linux: the XDG documents folder of $HOME; Windows: the Documents shell folder).
// After one five-second window of real time, "perf.log" beside the marker holds one line.
//
// The documents folder is named here without the module's help: on Linux the test points HOME
// at a scratch folder before the module is loaded; on Windows it is %USERPROFILE%\Documents,
// which is where the shell folder lies unless the user moved it (under Wine the test runs with
// a home folder of its own inside the build folder). Whatever the test makes there it removes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "TemporaryFolder.h"
#include "TestPlatform.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

namespace fs = std::filesystem;
using vyrtest::ModuleUnderTest;

constexpr std::uint32_t kWidth = 64, kHeight = 36;

class PerfLogThroughTheModule : public vyrtest::GlTest {
protected:
    // The user's documents folder as the module should find it.
    fs::path DocumentsFolder() {
#if defined(_WIN32)
        const char* profile = std::getenv("USERPROFILE");
        return profile ? fs::u8path(profile) / "Documents" : fs::path();
#else
        // Must happen before the module first looks: it names its folders once per process.
        vyrtest::SetEnvironmentValue("HOME", home.Path().c_str());
        vyrtest::SetEnvironmentValue("XDG_CONFIG_HOME", nullptr);
        return fs::u8path(home.Path()) / "Documents";
#endif
    }

    perftest::TemporaryFolder home;
};

TEST_F(PerfLogThroughTheModule, MarkerInTheDocumentsFolderGetsAPerfLogLine) {
    ASSERT_EQ(std::getenv("FX_PERF"), nullptr) << "run without FX_PERF: the marker alone must switch the log on";
    const fs::path documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    const fs::path folder = documents / "VyrFX";
    const bool folderWasThere = fs::exists(folder);
    ASSERT_FALSE(fs::exists(folder / "perf.log")) << "a perf.log from elsewhere is in the way: " << folder;
    fs::create_directories(folder);
    std::ofstream(folder / "perf_on").close();

    {
        ModuleUnderTest module(VYR_MODULE_PATH);
        ASSERT_TRUE(module.Loaded()) << module.error;
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4, 200);
        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight);
        const FFInstanceID instance = module.Instantiate(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        // The window closes at the first frame five seconds after the first logged one.
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5600); ++frame)
            ASSERT_EQ(module.RunFrame(instance, input, output, frame / 60.0), FF_SUCCESS);
        EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
        input.release();
        output.release();
    }

    const std::string log = perftest::ReadWholeFile((folder / "perf.log").u8string());
    fs::remove(folder / "perf.log");
    fs::remove(folder / "perf_on");
    if (!folderWasThere) fs::remove(folder);

    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Vyr Tessivaline +64x36 +scale 100%  +\d+\.\d fps  )"
                          R"(gpu +-?\d+\.\d\d ms \(max +-?\d+\.\d\d\)  cpu +\d+\.\d\d ms \(max +\d+\.\d\d\)\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << "perf.log holds:\n" << log;
}

}  // namespace
