// The complete effect on a fixed synthetic clip of three people standing apart, against stored
// pictures. Set
// VYR_UPDATE_GOLDEN=1 to write the pictures afresh after an intended change of the look. Runs
// with FX_DEMO_CLOCK set so that the shader clock follows the host's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "SpreadClip.h"
#include "effects/Qelt_Tessivaline.h"
#include "ffglqs/PluginClock.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/ImageIO.h"

namespace {

// Tall enough that a label tag (1.2 % of the picture high) spans two pixel rows above its
// box's outline, and small enough to keep each case to a few seconds.
constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr int kFrames = 16;

struct GoldenCase {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    // What the case shows where nobody stands, RGBA8: transparent black, or the "White"
    // background (0.95, 0.95, 0.96) in 8 bits.
    std::array<int, 4> emptyColour;
};

constexpr std::array<int, 4> kTransparent{0, 0, 0, 0};
constexpr std::array<int, 4> kWhite{242, 242, 245, 255};

// The three people get track ids 1, 2 and 3. With the defaults (Object Boxes 0.8, Skeleton
// 0.25) id 1 carries the object box near the feet and id 3 the skeleton, so every overlay
// kind is in "defaults". There the overlays ride the body's inertia like the rest of the effect,
// so near moving limbs they bend and break up; "white_skeletons" switches inertia off so that
// every box, tag and skeleton (everyone gets one) is drawn exactly where the tracker puts it.
const GoldenCase kCases[] = {
    {"defaults", {}, kTransparent},
    {"white_skeletons",
     {{"Background", 1.0f}, {"Skeleton", 1.0f}, {"Object_Boxes", 1.0f}, {"Inertia", 0.0f}},
     kWhite},
    {"source_relief", {{"Background", 2.0f}, {"Normal", 0.6f}, {"Volume_3D", 0.7f}, {"Studio_3D", 0.6f}}, kTransparent},
};

// A pixel is content when, in the stored or the new picture, some channel differs by more than
// one 8-bit step from the colour that case shows where nobody stands.
bool IsContent(const std::uint8_t* pixel, const std::array<int, 4>& emptyColour) {
    for (int k = 0; k < 4; ++k)
        if (std::abs(int(pixel[k]) - emptyColour[k]) > 1) return true;
    return false;
}

class GoldenImages : public vyrtest::GlTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenImages, MatchTheStoredPicture) {
    ASSERT_TRUE(ffglqs::PluginClock::DemoClockEnabled()) << "run with FX_DEMO_CLOCK set (the ctest entry does)";
    const GoldenCase& golden = GetParam();
    vyrtest::SpreadClip clip(kWidth, kHeight);
    ASSERT_TRUE(clip.everyoneSeen());

    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    for (const auto& [name, value] : golden.settings) vyrtest::SetParam(effect, name, value);
    headless::HostFramebuffer output(kWidth, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        const double seconds = 0.5 + frame / 30.0;
        headless::InputTexture input(clip.frame(seconds), kWidth, kHeight);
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

    // Only content pixels count (IsContent): the empty rest of the frame matches trivially and
    // would dilute any share or mean. The pictures come from Mesa's software renderer; another
    // Mesa or processor may round differently in the half-float fields and the 8-bit output,
    // which moves a channel by a step or two (hence the 3-step allowance per channel), and where
    // an outline or bone edge lands on a field texel boundary it can move a whole edge pixel
    // (hence up to 1 % of content channels may be further off: the outlines, tags and bones
    // alone make up several times that share, so a moved or missing overlay still fails). A
    // changed look moves most content channels, which the mean of under half a step catches.
    std::size_t contentChannels = 0, farOff = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        if (!IsContent(&actual.rgba[i], golden.emptyColour) && !IsContent(&expected.rgba[i], golden.emptyColour))
            continue;
        for (std::size_t k = i; k < i + 4; ++k) {
            const int difference = std::abs(int(actual.rgba[k]) - int(expected.rgba[k]));
            farOff += difference > 3 ? 1 : 0;
            sum += difference;
        }
        contentChannels += 4;
    }
    // Three people take well over a tenth of the picture; far less means the stored and the
    // new picture both lost them.
    EXPECT_GT(contentChannels, actual.rgba.size() / 20) << golden.name << ": content channels";
    EXPECT_LE(farOff, contentChannels / 100) << golden.name << ": content channels off by more than 3 steps";
    EXPECT_LT(sum / std::max<std::size_t>(contentChannels, 1), 0.5) << golden.name
                                                                     << ": mean difference in 8-bit steps";
}

INSTANTIATE_TEST_SUITE_P(CompleteEffect, GoldenImages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
