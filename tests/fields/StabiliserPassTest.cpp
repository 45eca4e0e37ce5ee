// The two temporal stabilisers: the input stabiliser (alpha smoothed, colour kept crisp) and
// the mask stabiliser (every channel of the blurred mask smoothed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "FieldPassHarness.h"
#include "framework/FieldPassUniforms.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

constexpr int kSize = 4;
constexpr float kDt60 = 0.016666668f;

struct StabiliserCase {
    const char* name;
    Rgba current;
    Rgba previous;
    float amin;
    float warm;
    Rgba expected;  // worked out by hand from the pass's rules
};
void PrintTo(const StabiliserCase& c, std::ostream* out) { *out << c.name; }

// Input stabiliser, amin 0.28 ("Edge_Smooth" 0.8 at 60 fps).
const StabiliserCase kInputCases[] = {
    // Cold: the current picture with its own alpha.
    {"ColdPassesCurrentThrough", {0.3, 0.2, 0.1, 0.6}, {0.9, 0.9, 0.9, 0.1}, 0.28f, 0.0f, {0.3, 0.2, 0.1, 0.6}},
    // |0.4 - 1.0| >= 0.45: followed at once.
    {"LargeAlphaChangeFollowsAtOnce", {0.4, 0.5, 0.6, 1.0}, {0.1, 0.1, 0.1, 0.4}, 0.28f, 1.0f, {0.4, 0.5, 0.6, 1.0}},
    // Change 0.05 < 0.1: a = 0.45 + 0.28 x 0.05; colour 0.5 straight.
    {"SmallAlphaChangeMovesByAmin", {0.25, 0.25, 0.25, 0.5}, {0.2, 0.2, 0.2, 0.45}, 0.28f, 1.0f,
     {0.232, 0.232, 0.232, 0.464}},
    // Change 0.2: k = 0.28 + smoothstep(0.1, 0.45, 0.2) = 0.478251; straight colour (0.5, 0.2, 0.1).
    {"MidAlphaChangeAddsRamp", {0.35, 0.14, 0.07, 0.7}, {0.25, 0.25, 0.25, 0.5}, 0.28f, 1.0f,
     {0.297825, 0.119130, 0.059565, 0.595650}},
    // Current alpha 0.01 <= 0.02: the previous straight colour (2, 1, 0) is kept; change 0.19
    // gives k = 0.444362 and a = 0.115571.
    {"TransparentKeepsLastVisibleColour", {0.0, 0.0, 0.0, 0.01}, {0.4, 0.2, 0.0, 0.2}, 0.28f, 1.0f,
     {0.231143, 0.115571, 0.0, 0.115571}},
    // Alpha 0.025 is above the 0.02 guard: its own colour (0.8, 0.4, 0.2), not the previous.
    {"FaintButVisibleKeepsOwnColour", {0.02, 0.01, 0.005, 0.025}, {0.05, 0.05, 0.05, 0.5}, 0.28f, 1.0f,
     {0.02, 0.01, 0.005, 0.025}},
    // Neither picture visible enough for a colour: black with the smoothed alpha.
    {"NothingVisibleGivesBlack", {0.01, 0.01, 0.01, 0.015}, {0.0, 0.0, 0.0, 0.0005}, 0.28f, 1.0f,
     {0.0, 0.0, 0.0, 0.00456}},
};

// Mask stabiliser, amin 0.28, per channel: r changes 0.03 (moves by amin), g 0.5 (follows),
// b 0.2 (a = 0.28 + smoothstep(0.06, 0.35, 0.2) = 0.754148), a unchanged.
const StabiliserCase kMaskCases[] = {
    {"ColdPassesBlurredMaskThrough", {0.53, 0.7, 0.26, 0.4}, {0.5, 0.2, 0.06, 0.9}, 0.28f, 0.0f,
     {0.53, 0.7, 0.26, 0.4}},
    {"EachChannelFollowsByItsOwnChange", {0.53, 0.7, 0.26, 0.4}, {0.5, 0.2, 0.06, 0.4}, 0.28f, 1.0f,
     {0.5084, 0.7, 0.210830, 0.4}},
    {"NoSmoothingWhenAminIsOne", {0.53, 0.7, 0.26, 0.4}, {0.5, 0.2, 0.06, 0.45}, 1.0f, 1.0f, {0.53, 0.7, 0.26, 0.4}},
};

class StabiliserPass : public fieldtest::FieldPassTest {
protected:
    // `maxUV` (the input stabiliser's picture bounds) is (1, 1): the whole texture is picture.
    Picture Run(ffglex::ShaderProgram& program, const char* currentSampler, const Picture& current,
                const Picture& previous, float amin, float warm) {
        return Render(program, current.width, current.height,
                      {{currentSampler, Texture(current)}, {"prevTex", Texture(previous)}}, [&](auto& p) {
                          p.Set("maxUV", 1.0f, 1.0f);
                          p.Set("amin", amin);
                          p.Set("warm", warm);
                      });
    }
};

class InputStabiliserCase : public StabiliserPass, public ::testing::WithParamInterface<StabiliserCase> {};

TEST_P(InputStabiliserCase, GivesWorkedOutTexel) {
    const StabiliserCase& c = GetParam();
    ffglex::ShaderProgram& program = Program(vyrfx::kInputStabiliserFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture out = Run(program, "inputTexture", Picture(kSize, kSize, c.current),
                            Picture(kSize, kSize, c.previous), c.amin, c.warm);
    EXPECT_TRUE(fieldtest::NearRgba(c.expected, out.At(1, 2), 2e-6));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputStabiliserCase, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MaskStabiliserCase : public StabiliserPass, public ::testing::WithParamInterface<StabiliserCase> {};

TEST_P(MaskStabiliserCase, GivesWorkedOutTexel) {
    const StabiliserCase& c = GetParam();
    ffglex::ShaderProgram& program = Program(vyrfx::kMaskStabiliserFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture out =
        Run(program, "curTex", Picture(kSize, kSize, c.current), Picture(kSize, kSize, c.previous), c.amin, c.warm);
    EXPECT_TRUE(fieldtest::NearRgba(c.expected, out.At(2, 1), 2e-6));
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskStabiliserCase, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Feeding each output back as the previous picture, a small alpha step closes geometrically:
// after n frames the gap is (1 - amin)^n of what it was.
TEST_F(StabiliserPass, InputAlphaFollowsStepByAminPerFrame) {
    ffglex::ShaderProgram& program = Program(vyrfx::kInputStabiliserFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const float amin = vyrfx::InputStabiliserFollowRate(0.8f, kDt60);
    const Picture current(kSize, kSize, {0.3, 0.15, 0.05, 0.5});
    Picture previous(kSize, kSize, {0.27, 0.135, 0.045, 0.45});
    for (int frame = 1; frame <= 6; ++frame) {
        previous = Run(program, "inputTexture", current, previous, amin, 1.0f);
        const double a = 0.5 - 0.05 * std::pow(1.0 - 0.28, frame);
        ASSERT_TRUE(fieldtest::NearRgba({0.6 * a, 0.3 * a, 0.1 * a, a}, previous.At(0, 0), 1e-5)) << "frame " << frame;
    }
}

// A host texture larger than its picture: the picture (5 x 3, every texel different, opaque)
// in the bottom-left corner, magenta padding beyond. The input stabiliser covers the whole
// hardware area but sees the picture with clamp-to-edge at its border: at the hardware size
// every picture texel comes through unchanged and every texel beyond holds the nearest edge
// texel; at smaller sizes (the main pass rendering scaled) every texel is a linear sample of
// the picture alone, with the sampling point held at the last picture texel centre.
struct PaddedCase {
    const char* name;
    int targetWidth, targetHeight;
};
void PrintTo(const PaddedCase& c, std::ostream* out) { *out << c.name; }

const PaddedCase kPaddedCases[] = {
    {"HardwareSize", 8, 6},
    {"HalfSize", 4, 3},
    {"ThreeEighthsAndOneThird", 3, 2},
    {"FiveEighthsAndTwoThirds", 5, 4},
};

class InputStabiliserPaddedCase : public StabiliserPass, public ::testing::WithParamInterface<PaddedCase> {};

TEST_P(InputStabiliserPaddedCase, NeverReadsThePadding) {
    const PaddedCase& c = GetParam();
    constexpr int kPictureWidth = 5, kPictureHeight = 3, kHardwareWidth = 8, kHardwareHeight = 6;
    const Rgba padding{1.0, 0.0, 1.0, 1.0};
    Picture picture(kPictureWidth, kPictureHeight);
    Picture hardware(kHardwareWidth, kHardwareHeight, padding);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const Rgba colour{0.1 + 0.15 * x, 0.2 + 0.25 * y, 0.5 - 0.05 * (x + y), 1.0};
            picture.Set(x, y, colour);
            hardware.Set(x, y, colour);
        }

    ffglex::ShaderProgram& program = Program(vyrfx::kInputStabiliserFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture previous(c.targetWidth, c.targetHeight, {0.0, 0.0, 0.0, 0.0});
    // Cold (warm 0): the output is the sampled input itself.
    const Picture out = Render(program, c.targetWidth, c.targetHeight,
                               {{"inputTexture", Texture(hardware)}, {"prevTex", Texture(previous)}}, [&](auto& p) {
                                   p.Set("maxUV", static_cast<float>(kPictureWidth) / kHardwareWidth,
                                         static_cast<float>(kPictureHeight) / kHardwareHeight);
                                   p.Set("amin", 0.28f);
                                   p.Set("warm", 0.0f);
                               });
    for (int y = 0; y < c.targetHeight; ++y)
        for (int x = 0; x < c.targetWidth; ++x) {
            // In picture texels: the target texel's centre, held at the last picture texel centre.
            const double px = std::min(out.U(x) * kHardwareWidth, kPictureWidth - 0.5);
            const double py = std::min(out.V(y) * kHardwareHeight, kPictureHeight - 0.5);
            const Rgba expected = picture.Sample(px / kPictureWidth, py / kPictureHeight);
            EXPECT_TRUE(fieldtest::NearRgba(expected, out.At(x, y), 1e-5)) << "texel " << x << ", " << y;
        }
    if (c.targetWidth == kHardwareWidth && c.targetHeight == kHardwareHeight) {
        EXPECT_TRUE(fieldtest::NearRgba(picture.At(4, 2), out.At(4, 2), 1e-6)) << "the picture's corner, unchanged";
        EXPECT_TRUE(fieldtest::NearRgba(picture.At(4, 2), out.At(7, 5), 1e-6)) << "beyond it, the corner again";
        EXPECT_TRUE(fieldtest::NearRgba(picture.At(2, 2), out.At(2, 4), 1e-6)) << "above the picture, its top row";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputStabiliserPaddedCase, ::testing::ValuesIn(kPaddedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StabiliserPass, MaskChannelsFollowByAminPerFrame) {
    ffglex::ShaderProgram& program = Program(vyrfx::kMaskStabiliserFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const float amin = vyrfx::MaskStabiliserFollowRate(0.8f, kDt60);
    const Picture current(kSize, kSize, {0.55, 0.45, 0.5, 0.3});
    Picture previous(kSize, kSize, {0.5, 0.5, 0.5, 0.3});
    for (int frame = 1; frame <= 6; ++frame) {
        previous = Run(program, "curTex", current, previous, amin, 1.0f);
        const double gap = 0.05 * std::pow(1.0 - 0.28, frame);
        ASSERT_TRUE(fieldtest::NearRgba({0.55 - gap, 0.45 + gap, 0.5, 0.3}, previous.At(3, 3), 1e-5))
            << "frame " << frame;
    }
}

}  // namespace
