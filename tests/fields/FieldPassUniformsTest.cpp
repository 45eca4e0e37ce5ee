// The uniform values the frame pipeline gives the analysis-field passes.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <optional>

#include "framework/FieldPassUniforms.h"

namespace {

using namespace vyrfx;

// The frame interval the pipeline starts with and keeps at 60 frames per second.
constexpr float kDt60 = 0.016666668f;

// The boundary lies between 0 and 1: a counter of 1 is still cold, while zero and negative
// counters are warm.
TEST(WarmFromCounter, WarmOnlyOnceCounterIsBelowOne) {
    EXPECT_EQ(WarmFromCounter(2), 0.0f);
    EXPECT_EQ(WarmFromCounter(1), 0.0f);
    EXPECT_EQ(WarmFromCounter(0), 1.0f);
    EXPECT_EQ(WarmFromCounter(-1), 1.0f);
}

// One row of the follow-rate table. The expected value is a double so that the reference carries
// no single-precision rounding of its own.
struct FollowRateCase {
    const char* name;
    float edgeSmooth;
    float previousDt;
    double expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FollowRateCase& c, std::ostream* out) { *out << c.name; }

// 1 - (0.9 e)^(60 dt), evaluated by hand (single-precision operands, double power).
const FollowRateCase kFollowRateCases[] = {
    {"EdgeSmooth08At60Fps", 0.8f, kDt60, 1.0 - 0.72},
    {"EdgeSmooth0At60Fps", 0.0f, kDt60, 1.0},
    {"EdgeSmooth1At60Fps", 1.0f, kDt60, 0.1},
    {"EdgeSmooth08At30Fps", 0.8f, 1.0f / 30.0f, 1.0 - 0.72 * 0.72},
    {"EdgeSmooth05At45Fps", 0.5f, 1.0f / 45.0f, 0.65516077854},  // 0.45^1.33333337
};

class InputStabiliserFollowRateTest : public ::testing::TestWithParam<FollowRateCase> {};

// The tolerance of 2e-7 leaves room for a few single-precision rounding steps near 1, so the
// formula is checked about as tightly as a float result allows.
TEST_P(InputStabiliserFollowRateTest, IsOneMinusPerSecondPower) {
    const FollowRateCase& c = GetParam();
    EXPECT_NEAR(InputStabiliserFollowRate(c.edgeSmooth, c.previousDt), c.expected, 2e-7);
}

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, InputStabiliserFollowRateTest, ::testing::ValuesIn(kFollowRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputStabiliserFollowRate, SameCatchUpPerSecondAtAnyFrameRate) {
    // Two frames at 120 fps leave the same remaining gap as one frame at 60 fps.
    const double gap120 = 1.0 - InputStabiliserFollowRate(0.8f, 1.0f / 120.0f);
    const double gap60 = 1.0 - InputStabiliserFollowRate(0.8f, kDt60);
    // With edgeSmooth 0.8 the gap after one 60 fps frame is 0.72. At 120 fps the exponent is 0.5,
    // giving about 0.8485 per frame, and its square is 0.72 again.
    EXPECT_NEAR(gap120 * gap120, gap60, 1e-6);
}

// At 0.001 and below the rate is exactly 1, so the new value is taken whole. Just above, the power
// formula applies: 1 - 0.9 * 0.0011 = 0.99901. The threshold itself belongs to the unsmoothed
// side.
TEST(MaskStabiliserFollowRate, NoSmoothingAtOrBelowThreshold) {
    EXPECT_EQ(MaskStabiliserFollowRate(0.001f, kDt60), 1.0f);
    EXPECT_EQ(MaskStabiliserFollowRate(0.0f, kDt60), 1.0f);
    EXPECT_EQ(MaskStabiliserFollowRate(-0.5f, kDt60), 1.0f);
    EXPECT_NEAR(MaskStabiliserFollowRate(0.0011f, kDt60), 0.99901, 1e-7);
}

// The same formula as for the input stabiliser: 1 - 0.9 * 0.8 = 0.28 at 60 fps, and 1 - 0.5184 =
// 0.4816 for a frame twice as long.
TEST(MaskStabiliserFollowRate, At60FpsEdgeSmooth08Is028) {
    EXPECT_NEAR(MaskStabiliserFollowRate(0.8f, kDt60), 0.28, 1e-6);
    EXPECT_NEAR(MaskStabiliserFollowRate(0.8f, 1.0f / 30.0f), 1.0 - 0.72 * 0.72, 1e-6);
}

// One row of the decay table: the raw parameter, which may lie outside the accepted range, and the
// factor expected for a frame of the given length.
struct DecayCase {
    const char* name;
    float motionDecay;
    float previousDt;
    float expected;
};
void PrintTo(const DecayCase& c, std::ostream* out) { *out << c.name; }

// The parameter is limited to 0 to 0.999 and then raised to 60 * dt. At 15 fps the exponent is 4,
// so 0.5 becomes 0.0625; at 30 fps it is 2, so 0.92 becomes 0.8464. The upper limit keeps the
// factor below 1, so history still fades.
const DecayCase kDecayCases[] = {
    {"At60FpsEqualsParameter", 0.92f, kDt60, 0.92f},
    {"At30FpsSquares", 0.92f, 1.0f / 30.0f, 0.8464f},
    {"At15FpsFourthPower", 0.5f, 1.0f / 15.0f, 0.0625f},
    {"AboveLimitActsAs0999", 1.5f, kDt60, 0.999f},
    {"AtLimit", 0.999f, kDt60, 0.999f},
    {"NegativeActsAsZero", -0.3f, kDt60, 0.0f},
    {"ZeroStaysZero", 0.0f, 1.0f / 30.0f, 0.0f},
};

class HistoryDecayTest : public ::testing::TestWithParam<DecayCase> {};

TEST_P(HistoryDecayTest, ClampedParameterToPerSecondPower) {
    const DecayCase& c = GetParam();
    EXPECT_NEAR(HistoryDecayPerFrame(c.motionDecay, c.previousDt), c.expected, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryDecayTest, ::testing::ValuesIn(kDecayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryDecay, AtSixtyFpsIsExactlyTheParameter) {
    // The start-up interval 0.016666668 gives an exponent of exactly 1 in single precision.
    EXPECT_EQ(HistoryDecayPerFrame(0.92f, kDt60), 0.92f);
    // The limit applies before the power, and with an exponent of 1 the limit itself comes back
    // unchanged.
    EXPECT_EQ(HistoryDecayPerFrame(2.0f, kDt60), 0.999f);
}

// The three points lie on 0.14 - 0.11 * sensitivity; for 0.6 that is 0.14 - 0.066 = 0.074.
TEST(RevealChangeThreshold, FallsLinearlyWithSensitivity) {
    EXPECT_NEAR(RevealChangeThreshold(0.0f), 0.14f, 1e-7);
    EXPECT_NEAR(RevealChangeThreshold(1.0f), 0.03f, 1e-7);
    EXPECT_NEAR(RevealChangeThreshold(0.6f), 0.074f, 1e-7);
}

// Without a scope value the mask source passes through as the mode. A scope below 0.5 forces mode
// 2 whatever the source, and from 0.5 upwards the source decides again, so 0.49 and 0.5 pin the
// switch.
TEST(MaskMode, FullFrameScopeOverridesMaskSource) {
    EXPECT_EQ(MaskModeFor(1.0f, std::nullopt), 1.0f);
    EXPECT_EQ(MaskModeFor(0.0f, std::nullopt), 0.0f);
    EXPECT_EQ(MaskModeFor(1.0f, 0.0f), 2.0f);  // "Full Frame"
    EXPECT_EQ(MaskModeFor(0.0f, 0.49f), 2.0f);
    EXPECT_EQ(MaskModeFor(1.0f, 0.5f), 1.0f);  // "Person"
    EXPECT_EQ(MaskModeFor(0.0f, 1.0f), 0.0f);
}

TEST(InputCoordinateScale, PictureFractionOfHardwareTexture) {
    const UniformVec2 padded = InputCoordinateScale(1920, 1080, 1920, 1088);
    EXPECT_EQ(padded.x, 1.0f);
    EXPECT_FLOAT_EQ(padded.y, 1080.0f / 1088.0f);
    const UniformVec2 exact = InputCoordinateScale(640, 360, 640, 360);
    EXPECT_EQ(exact.x, 1.0f);
    EXPECT_EQ(exact.y, 1.0f);
    // A host that reports no hardware size on an axis: the picture fills that axis.
    const UniformVec2 unreported = InputCoordinateScale(1280, 720, 2048, 0);
    // 1280 / 2048 is exactly 0.625. The zero height on the other axis must give 1 and not a
    // division by zero.
    EXPECT_EQ(unreported.x, 0.625f);
    EXPECT_EQ(unreported.y, 1.0f);
}

// The column count is fixed at 480; only the row count comes from the argument.
TEST(FieldTexel, FourHundredEightyColumnsAndFieldHeightRows) {
    const UniformVec2 texel = FieldTexelFor(270);
    EXPECT_FLOAT_EQ(texel.x, 1.0f / 480.0f);
    EXPECT_FLOAT_EQ(texel.y, 1.0f / 270.0f);
}

TEST(InertiaAspect, HeightOverWidthWithWidthAtLeastOne) {
    EXPECT_FLOAT_EQ(InertiaAspectFor(1920, 1080), 0.5625f);
    EXPECT_FLOAT_EQ(InertiaAspectFor(1080, 1920), 1920.0f / 1080.0f);
    // A width of 0 is treated as 1, so the ratio is 100 / 1 and stays finite.
    EXPECT_FLOAT_EQ(InertiaAspectFor(0, 100), 100.0f);
}

// Each direction has one zero component, so a pass steps along a single axis. The horizontal step
// needs no argument because the field width is fixed, while the vertical step depends on the field
// height.
TEST(BlurUniforms, HorizontalThenVerticalOneTexelSteps) {
    const BlurUniforms horizontal = HorizontalBlurUniforms();
    EXPECT_FLOAT_EQ(horizontal.dir.x, 1.0f / 480.0f);
    EXPECT_EQ(horizontal.dir.y, 0.0f);
    EXPECT_EQ(horizontal.passIndex, 0.0f);
    const BlurUniforms vertical = VerticalBlurUniforms(853);
    EXPECT_EQ(vertical.dir.x, 0.0f);
    EXPECT_FLOAT_EQ(vertical.dir.y, 1.0f / 853.0f);
    EXPECT_EQ(vertical.passIndex, 1.0f);
}

// The follow rate and the warm flag are independent: the rate comes from smoothing and interval,
// the flag only from the counter passed in.
TEST(StabiliserUniforms, WarmFollowsOwnCounter) {
    const InputStabiliserUniforms coldInput = InputStabiliserUniformsFor({1.0f, 0.75f}, 0.8f, kDt60, 2);
    EXPECT_EQ(coldInput.maxUV.x, 1.0f);
    EXPECT_EQ(coldInput.maxUV.y, 0.75f);
    EXPECT_NEAR(coldInput.amin, 0.28, 1e-6);
    EXPECT_EQ(coldInput.warm, 0.0f);
    EXPECT_EQ(InputStabiliserUniformsFor({1.0f, 1.0f}, 0.8f, kDt60, 0).warm, 1.0f);

    // Zero smoothing gives a follow rate of exactly 1, and the counter of 0 still sets warm.
    const MaskStabiliserUniforms noSmoothing = MaskStabiliserUniformsFor(0.0f, kDt60, 0);
    EXPECT_EQ(noSmoothing.amin, 1.0f);
    EXPECT_EQ(noSmoothing.warm, 1.0f);
    EXPECT_EQ(MaskStabiliserUniformsFor(0.8f, kDt60, 1).warm, 0.0f);
}

// One counter at 1 is enough to keep the pass cold, whichever of the two it is.
TEST(RevealUniforms, WarmNeedsBothRevealAndStabilisedInputCounters) {
    EXPECT_EQ(RevealUniformsFor(64, 32, 0.6f, 0.92f, kDt60, 0, 0).warm, 1.0f);
    EXPECT_EQ(RevealUniformsFor(64, 32, 0.6f, 0.92f, kDt60, 1, 0).warm, 0.0f);
    EXPECT_EQ(RevealUniformsFor(64, 32, 0.6f, 0.92f, kDt60, 0, 1).warm, 0.0f);
}

TEST(RevealUniforms, TexelThresholdAndDecay) {
    const RevealUniforms reveal = RevealUniformsFor(1920, 1088, 1.0f, 1.2f, 1.0f / 30.0f, 0, 0);
    EXPECT_FLOAT_EQ(reveal.texel.x, 1.0f / 1920.0f);
    EXPECT_FLOAT_EQ(reveal.texel.y, 1.0f / 1088.0f);
    EXPECT_NEAR(reveal.thr, 0.03f, 1e-7);
    // 1.2 is first limited to 0.999, and the 30 fps exponent of 2 then gives 0.998001. Squaring
    // before limiting would give 0.999 instead.
    EXPECT_NEAR(reveal.decay, 0.999 * 0.999, 2e-7);  // clamped, then squared at 30 fps
}

// Sensitivity reaches the pass unchanged, whereas a decay of -1 is raised to 0 before the power is
// taken.
TEST(MotionUniforms, SensitivityPassesThroughDecayIsClamped) {
    const MotionUniforms motion = MotionUniformsFor({1.0f, 0.75f}, 270, 0.6f, -1.0f, kDt60, 0);
    EXPECT_EQ(motion.maxUV.x, 1.0f);
    EXPECT_EQ(motion.maxUV.y, 0.75f);
    EXPECT_FLOAT_EQ(motion.fieldTexel.y, 1.0f / 270.0f);
    EXPECT_EQ(motion.sens, 0.6f);
    EXPECT_EQ(motion.decay, 0.0f);
    EXPECT_EQ(motion.warm, 1.0f);
    EXPECT_EQ(MotionUniformsFor({1.0f, 1.0f}, 270, 0.6f, 0.92f, kDt60, 2).warm, 0.0f);
}

TEST(MaskUniforms, CarriesModeKeyAndCoordinates) {
    // Source 0 with scope 0 gives mode 2, so this also checks that the overriding mode travels
    // through to the uniforms.
    const MaskUniforms mask = MaskUniformsFor({1.0f, 0.9926f}, 270, MaskModeFor(0.0f, 0.0f), 0.12f);
    EXPECT_EQ(mask.maxUV.y, 0.9926f);
    EXPECT_FLOAT_EQ(mask.fieldTexel.x, 1.0f / 480.0f);
    EXPECT_EQ(mask.maskMode, 2.0f);
    EXPECT_EQ(mask.lumaKey, 0.12f);
}

TEST(PhysicsUniforms, CarryIntervalInertiaWarmAndTexel) {
    // The counter comes before the inertia value in the argument list: 0 sets warm here and 2.0 is
    // the inertia. The interval must arrive exactly as given, hence the EXPECT_EQ on dt.
    const PhysicsUniforms physics = PhysicsUniformsFor(270, 1.0f / 240.0f, 0, 2.0f);
    EXPECT_EQ(physics.dt, 1.0f / 240.0f);
    EXPECT_EQ(physics.inertia, 2.0f);
    EXPECT_EQ(physics.warm, 1.0f);
    EXPECT_FLOAT_EQ(physics.fieldTexel.y, 1.0f / 270.0f);
    EXPECT_EQ(PhysicsUniformsFor(270, kDt60, 2, 1.0f).warm, 0.0f);
}

}  // namespace
