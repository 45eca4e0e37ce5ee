// The motion pass: thresholded luma change against the previous frame, and a fading,
// diffusing history of it.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/FieldPassUniforms.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

// Runs the motion shader on small synthetic pictures and compares the texels it writes with worked
// numbers or a CPU evaluation. A motion texel holds the fading history in r, the raw motion of
// this frame in g and the new reference luma in b. Run binds an input and the previous motion
// field, so a test gets several frames by passing each result back in as the next previous field.
// Run does not look at the program's state, so each test first asserts that it is ready.
constexpr int kFieldWidth = 12;
constexpr int kFieldHeight = 8;

struct MotionSettings {
    float sens = 0.6f;
    // Factor applied to the trail once per pass, with no time step involved: after two passes at
    // 0.92 a flat trail of 1 is at 0.8464.
    float decay = 0.92f;
    // Multiplies the raw motion only. At 0 nothing is measured, while the old trail still fades
    // and the reference luma is still written.
    float warm = 1.0f;
    // With maxV, the part of the input texture that holds the picture; 1 means there is no
    // padding.
    float maxU = 1.0f;
    float maxV = 1.0f;
};

class MotionPass : public fieldtest::FieldPassTest {
protected:
    // The texel step describes the motion field, not the input, because it spaces the trail's
    // neighbour taps. The previous picture therefore has to be field-sized, while the input may
    // have any size.
    Picture Run(ffglex::ShaderProgram& program, const Picture& input, const Picture& previous,
                const MotionSettings& s) {
        return Render(program, kFieldWidth, kFieldHeight,
                      {{"inputTexture", Texture(input)}, {"prevTex", Texture(previous)}}, [&](auto& p) {
                          p.Set("maxUV", s.maxU, s.maxV);
                          p.Set("fieldTexel", 1.0f / kFieldWidth, 1.0f / kFieldHeight);
                          p.Set("sens", s.sens);
                          p.Set("decay", s.decay);
                          p.Set("warm", s.warm);
                      });
    }
};

// A flat picture gives the same luma wherever it is sampled, so its 16 x 16 size need not match
// the field.
Picture OpaqueGrey(double value) { return Picture(16, 16, {value, value, value, 1}); }

struct ThresholdCase {
    const char* name;
    double newLuma;  // against a previous luma of 0.3
    // Smoothstep of the luma change between threshold and full response: t = 0.4948 gives t * t *
    // (3 - 2t) = 0.4922.
    double expectedRaw;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* out) { *out << c.name; }

// "Motion_Sens" 0.6: threshold mix(0.14, 0.012, 0.6) = 0.0632, full response at
// 2.5 x 0.0632 + 0.02 = 0.178.
const ThresholdCase kThresholdCases[] = {
    {"ChangeOfPoint2IsFullMotion", 0.5, 1.0},
    {"DarkeningOfPoint2IsFullMotion", 0.1, 1.0},
    {"ChangeOfPoint05IsNoMotion", 0.35, 0.0},
    {"ChangeAtThresholdIsNoMotion", 0.3632, 0.0},
    {"ChangeOfPoint12IsHalfwayUpTheRamp", 0.42, 0.492161},  // t = 0.0568 / 0.1148
};

class MotionThreshold : public MotionPass, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(MotionThreshold, RawMotionFromLumaChange) {
    const ThresholdCase& c = GetParam();
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture out = Run(program, OpaqueGrey(c.newLuma), Picture(kFieldWidth, kFieldHeight, {0, 0, 0.3, 1}), {});
    // No trail before: the history is the raw motion itself; b is the new reference luma.
    EXPECT_TRUE(fieldtest::NearRgba({c.expectedRaw, c.expectedRaw, c.newLuma, 1}, out.At(5, 3), 2e-5));
}

INSTANTIATE_TEST_SUITE_P(Sens06, MotionThreshold, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionPass, ColdPassMeasuresNothingAndDecaysTheTrail) {
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    MotionSettings cold;
    cold.warm = 0.0f;
    const Picture out = Run(program, OpaqueGrey(0.9), Picture(kFieldWidth, kFieldHeight, {0.5, 0.2, 0.1, 1}), cold);
    // The luma jump of 0.8 would be full motion if warm were 1. Blue must still take 0.9, or the
    // next warm frame would compare against the stale 0.1.
    EXPECT_TRUE(fieldtest::NearRgba({0.5 * 0.92, 0, 0.9, 1}, out.At(4, 4), 2e-6));
}

TEST_F(MotionPass, StillPictureLetsHistoryDecayToZero) {
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture input = OpaqueGrey(0.4);
    // Blue already equals the input's luma, so even the first frame sees no change. Green starts
    // at 1 to show that raw motion is replaced, not faded.
    Picture field(kFieldWidth, kFieldHeight, {1, 1, 0.4, 1});
    for (int frame = 1; frame <= 40; ++frame) {
        field = Run(program, input, field, {});
        // In a flat trail the neighbour average equals the centre, so diffusion changes nothing
        // and only the decay factor remains.
        ASSERT_TRUE(fieldtest::NearRgba({std::pow(0.92, frame), 0, 0.4, 1}, field.At(6, 2), 1e-5)) << "frame " << frame;
    }
    // 0.92 to the power of 40 is about 0.036, just under this limit.
    EXPECT_LT(field.At(0, 0)[0], 0.04);
}

TEST_F(MotionPass, TrailSpreadsHalfToItsFourNeighbours) {
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    Picture previous(kFieldWidth, kFieldHeight, {0, 0, 0.4, 1});
    previous.Set(5, 4, {1, 0, 0.4, 1});
    const Picture out = Run(program, OpaqueGrey(0.4), previous, {});
    // The centre keeps 0.46 and each direct neighbour gets 0.115. Together that is 0.92, so
    // spreading moves the trail without losing any; only decay shrinks it.
    EXPECT_NEAR(out.At(5, 4)[0], 0.5 * 0.92, 1e-6);           // mix(1, 0, 0.5)
    EXPECT_NEAR(out.At(6, 4)[0], 0.5 * 0.25 * 0.92, 1e-6);    // mix(0, 1/4, 0.5)
    EXPECT_NEAR(out.At(5, 3)[0], 0.5 * 0.25 * 0.92, 1e-6);
    EXPECT_NEAR(out.At(6, 5)[0], 0.0, 1e-6);                   // diagonal: untouched
    EXPECT_NEAR(out.At(7, 4)[0], 0.0, 1e-6);
}

// Independent evaluation of one motion texel with bilinear lookups.
Rgba ExpectedMotionTexel(const Picture& input, const Picture& previous, double u, double v, const MotionSettings& s) {
    // Luma is the mean of four taps a quarter of a field texel from the centre.
    const double ox = 0.25 / kFieldWidth, oy = 0.25 / kFieldHeight;
    double lc = 0;
    for (const double dx : {-ox, ox})
        for (const double dy : {-oy, oy})
            lc += 0.25 * fieldtest::Luma(input.Sample(fieldtest::Clamp(u + dx, 0, 1) * s.maxU,
                                                      fieldtest::Clamp(v + dy, 0, 1) * s.maxV));
    const Rgba p = previous.Sample(u, v);
    // Higher sensitivity lowers the threshold. At 0.3 it is 0.1016, and the ramp ends at 0.274.
    const double thr = 0.14 + (0.012 - 0.14) * s.sens;
    const double raw = fieldtest::Smoothstep(thr, 2.5 * thr + 0.02, std::fabs(lc - p[2])) * s.warm;
    const double ex = 1.0 / kFieldWidth, ey = 1.0 / kFieldHeight;
    const double nb = 0.25 * (previous.Sample(u + ex, v)[0] + previous.Sample(u - ex, v)[0] +
                              previous.Sample(u, v + ey)[0] + previous.Sample(u, v - ey)[0]);
    // Taking the larger value rather than the sum keeps the history from exceeding 1 while its
    // inputs stay within 0 to 1.
    const double hist = std::max(raw, (0.5 * p[0] + 0.5 * nb) * s.decay);
    return {hist, raw, lc, 1};
}

TEST_F(MotionPass, MatchesReferenceOnMovingPictureInsidePaddedTexture) {
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    // Without the maxUV scaling the lookups would run into this white area and raise the luma, so
    // the comparison would fail.
    Picture input(32, 20, {1, 1, 1, 1});  // the padding outside the picture is white
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 24; ++x) {
            const double g = 0.5 + 0.45 * std::sin(0.5 * x - 0.3 * y);
            input.Set(x, y, {g, 0.8 * g, 0.3, 1});
        }
    Picture previous(kFieldWidth, kFieldHeight);
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x)
            previous.Set(x, y, {0.5 + 0.5 * std::cos(0.8 * x * y), 0, 0.5 + 0.4 * std::sin(0.6 * x + 0.9 * y), 1});
    MotionSettings s;
    s.sens = 0.3f;
    s.decay = 0.85f;
    // Only 24 of 32 columns and 15 of 20 rows hold the picture, so both factors are 0.75.
    s.maxU = 24.0f / 32.0f;
    s.maxV = 15.0f / 20.0f;
    const Picture out = Run(program, input, previous, s);
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x)
            ASSERT_TRUE(fieldtest::NearRgba(ExpectedMotionTexel(input, previous, out.U(x), out.V(y), s),
                                            out.At(x, y), 1e-4))
                << "at " << x << ", " << y;
}

TEST_F(MotionPass, DecayAboveLimitStillFades) {
    // "Motion_Decay" beyond 0.999 reaches the pass as 0.999: a full trail loses 0.1 % a frame.
    ffglex::ShaderProgram& program = Program(vyrfx::kMotionFragmentShader);
    ASSERT_TRUE(program.IsReady());
    MotionSettings s;
    // 5.0 is far above the limit, and used as a plain factor it would make the trail grow. The
    // time step is one frame at 60 per second.
    s.decay = vyrfx::HistoryDecayPerFrame(5.0f, 0.016666668f);
    const Picture out = Run(program, OpaqueGrey(0.4), Picture(kFieldWidth, kFieldHeight, {1, 0, 0.4, 1}), s);
    EXPECT_NEAR(out.At(3, 3)[0], 0.999, 1e-6);
}

}  // namespace
