// The pass timers through the built module, in a process of their own: the module reads
// "FX_PASS_TIMES" as it is loaded, so the test runs once with it set (a stage report on
// standard error every 30 frames) and once without (not a line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::ModuleUnderTest;

// Output size of the rendered frames; small, so that the test stays quick.
constexpr std::uint32_t kWidth = 64, kHeight = 36;
// One report's worth of frames and one more (a frame costs about 0.1 s on a software GL).
constexpr int kFramesRendered = 31;

int reportLinesIn(const std::string& text) {
    const std::regex line(
        R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist \d+\.\d{3} pre \d+\.\d{3} state \d+\.\d{3} )"
        R"(main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3}\n)");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
}

class PassTimesThroughTheModule : public vyrtest::GlTest {
protected:
    // Renders `frames` frames through a fresh instance and answers what went to standard error.
    std::string RenderAndCaptureStandardError(int frames) {
        ModuleUnderTest module(VYR_MODULE_PATH);
        EXPECT_TRUE(module.Loaded()) << module.error;
        if (!module.Loaded()) return {};
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4, 200);
        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight);
        FFInstanceID instance = module.Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        if (!instance) return {};

        ::testing::internal::CaptureStderr();
        for (int i = 0; i < frames; ++i) EXPECT_EQ(module.RunFrame(instance, input, output, i / 60.0), FF_SUCCESS);
        const std::string captured = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
        input.release();
        output.release();
        return captured;
    }
};

TEST_F(PassTimesThroughTheModule, SetAtLoadPrintsTheStageReportEveryThirtyFrames) {
    ASSERT_NE(std::getenv("FX_PASS_TIMES"), nullptr) << "run with FX_PASS_TIMES set";
    const std::string captured = RenderAndCaptureStandardError(kFramesRendered);
    EXPECT_EQ(reportLinesIn(captured), 1) << captured;
}

TEST_F(PassTimesThroughTheModule, UnsetAtLoadPrintsNothing) {
    ASSERT_EQ(std::getenv("FX_PASS_TIMES"), nullptr) << "run without FX_PASS_TIMES";
    const std::string captured = RenderAndCaptureStandardError(kFramesRendered);
    EXPECT_EQ(reportLinesIn(captured), 0) << captured;
}

}  // namespace
