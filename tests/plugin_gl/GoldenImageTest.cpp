// The complete effect on a fixed synthetic clip, against stored pictures. Set
// VYR_UPDATE_GOLDEN=1 to write the pictures afresh after an intended change of the look. Runs
// with FX_DEMO_CLOCK set so that the shader clock follows the host's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "effects/Qelt_Tessivaline.h"
#include "host/PluginClock.h"
#include "headless/HostFramebuffer.h"
#include "headless/ImageIO.h"
#include "headless/InputTexture.h"
#include "headless/tool/synth/FigureCanvas.h"
#include "headless/tool/synth/PeopleScene.h"

namespace {

constexpr std::uint32_t kWidth = 192;
constexpr std::uint32_t kHeight = 108;
constexpr int kFrames = 16;

struct GoldenCase {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

const GoldenCase kCases[] = {
    {"defaults", {}},
    {"white_skeletons", {{"Background", 1.0f}, {"Skeleton", 1.0f}, {"Object_Boxes", 1.0f}}},
    {"source_relief", {{"Background", 2.0f}, {"Normal", 0.6f}, {"Volume_3D", 0.7f}, {"Studio_3D", 0.6f}}},
};

std::vector<std::uint8_t> clipFrame(const ffglhost::synth::PeopleScene& scene, ffglhost::synth::FigureCanvas& canvas,
                                    double seconds) {
    std::vector<ffglhost::synth::PersonPose> poses;
    scene.posesAt(seconds, poses);
    canvas.clear();
    ffglhost::synth::PersonBox box;
    for (const auto& pose : poses) canvas.draw(pose, box);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t i = 0; i < kWidth * 4; ++i)
            pixels[static_cast<std::size_t>(y) * kWidth * 4 + i] = static_cast<std::uint8_t>(std::lround(
                std::clamp(canvas.pixels()[static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4 + i], 0.0f, 1.0f) *
                255.0f));
    return pixels;
}

class GoldenImages : public vyrtest::GlTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenImages, MatchTheStoredPicture) {
    ASSERT_TRUE(host::PluginClock::DemoClockEnabled()) << "run with FX_DEMO_CLOCK set (the ctest entry does)";
    const GoldenCase& golden = GetParam();
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.people = 3;
    settings.seed = 4;
    settings.seconds = 3.0;
    const ffglhost::synth::PeopleScene scene(settings);
    ffglhost::synth::FigureCanvas canvas(kWidth, kHeight);

    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    for (const auto& [name, value] : golden.settings) vyrtest::SetParam(effect, name, value);
    headless::HostFramebuffer output(kWidth, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        const double seconds = 1.5 + frame / 30.0;
        headless::InputTexture input(clipFrame(scene, canvas, seconds), kWidth, kHeight);
        ASSERT_EQ(vyrtest::RunFrame(effect, input, output, seconds), FF_SUCCESS);
        glFinish();  // the tracker's read-back is then ready on the next frame, as on a fast GPU
        input.release();
    }
    headless::Image actual{kWidth, kHeight, output.readRGBA8()};
    output.release();
    effect.StopGL();

    const std::string path = std::string(VYR_TEST_FIXTURES) + "/golden/" + golden.name + ".png";
    std::string error;
    if (const char* update = std::getenv("VYR_UPDATE_GOLDEN"); update && *update) {
        ASSERT_TRUE(headless::savePng(path, actual, error)) << error;
        GTEST_SKIP() << "wrote " << path;
    }
    headless::Image expected;
    ASSERT_TRUE(headless::loadImage(path, expected, error)) << error << " (VYR_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);

    // The pictures come from Mesa's software renderer. A different Mesa or processor may round
    // differently in the half-float fields and the 8-bit output, which moves a few channels by
    // a step or two and, where a box or bone edge lands on a field texel boundary, can move an
    // edge pixel a lot; a wrong look changes many pixels. So: no more than 0.5 % of channels
    // off by more than 3 steps, and a mean difference under 0.5 steps.
    std::size_t farOff = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < actual.rgba.size(); ++i) {
        const int difference = std::abs(int(actual.rgba[i]) - int(expected.rgba[i]));
        farOff += difference > 3 ? 1 : 0;
        sum += difference;
    }
    EXPECT_LE(farOff, actual.rgba.size() / 200) << golden.name << ": channels off by more than 3 steps";
    EXPECT_LT(sum / actual.rgba.size(), 0.5) << golden.name << ": mean difference in 8-bit steps";
}

INSTANTIATE_TEST_SUITE_P(CompleteEffect, GoldenImages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
