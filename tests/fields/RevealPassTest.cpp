// The reveal pass: per pixel of the stabilised input, how many of its 3 x 3 neighbours
// changed since the previous frame, and a fading, slightly blurred trail of that.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/FieldPassUniforms.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

// Feeds the reveal shader a current picture, a previous picture and a history, and checks the
// pixels it writes. Red is the larger of the raw reveal and the faded, blurred history, green is
// the raw reveal alone, and blue stays 0. The tests take the stages one by one: the count of
// changed neighbours, the test for a changed point, then the trail. A last test compares a whole
// moving picture with a CPU evaluation. All pictures share one size, so lookups fall on texel
// centres.
constexpr int kWidth = 11;
constexpr int kHeight = 9;
// The centre lies at least four pixels from every border, so the 3 x 3 count and the taps two
// pixels out stay inside the picture.
constexpr int kCentreX = 5;
constexpr int kCentreY = 4;

struct RevealSettings {
    // Smallest change that makes a point count, on the scale of luma or of alpha times 0.8.
    float thr = 0.14f;
    float decay = 0.92f;
    float warm = 1.0f;
};

class RevealPass : public fieldtest::FieldPassTest {
protected:
    Picture Run(const Picture& current, const Picture& previous, const Picture& history, const RevealSettings& s) {
        ffglex::ShaderProgram& program = Program(vyrfx::kRevealFragmentShader);
        // ASSERT macros need a function returning void, so this records the failure and the next
        // line leaves with an unrendered picture. The caller's own comparison may then fail as
        // well.
        EXPECT_TRUE(program.IsReady());
        if (!program.IsReady()) return Picture(kWidth, kHeight);
        return Render(program, kWidth, kHeight,
                      {{"curTex", Texture(current)}, {"prevTex", Texture(previous)}, {"histTex", Texture(history)}},
                      [&](auto& p) {
                          p.Set("texel", 1.0f / kWidth, 1.0f / kHeight);
                          p.Set("thr", s.thr);
                          p.Set("decay", s.decay);
                          p.Set("warm", s.warm);
                      });
    }
};

const Rgba kStill{0.2, 0.3, 0.4, 1.0};
const Rgba kBrighter{0.6, 0.7, 0.8, 1.0};  // luma 0.4 above kStill

// The first `count` points of the centre's 3 x 3 neighbourhood (row by row) changed.
Picture WithChangedNeighbours(int count) {
    Picture current(kWidth, kHeight, kStill);
    // Both loops test the count, so filling stops in the middle of a row. A count of 4 gives the
    // whole upper row and the left point of the middle row; the centre itself is the fifth point.
    int placed = 0;
    for (int j = -1; j <= 1 && placed < count; ++j)
        for (int i = -1; i <= 1 && placed < count; ++i, ++placed) current.Set(kCentreX + i, kCentreY + j, kBrighter);
    return current;
}

struct CountCase {
    const char* name;
    int changedPoints;
    // For 3 points t = 0.5 / 2.5 = 0.2 and the result is 0.104; for 4 points t = 0.6 and it is
    // 0.648.
    double expectedRaw;  // smoothstep(2.5, 5, n)
};
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

const CountCase kCountCases[] = {
    {"TwoChangedPointsRevealNothing", 2, 0.0},
    {"ThreeChangedPointsBarely", 3, 0.104},
    {"FourChangedPointsMostly", 4, 0.648},
    {"FiveChangedPointsFully", 5, 1.0},
    {"NineChangedPointsFully", 9, 1.0},
};

class RevealCount : public RevealPass, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RevealCount, RawFromChangedNeighbourCount) {
    const CountCase& c = GetParam();
    const Picture out =
        Run(WithChangedNeighbours(c.changedPoints), Picture(kWidth, kHeight, kStill), Picture(kWidth, kHeight), {});
    // The history passed in holds no reveal, so red and green must agree.
    EXPECT_TRUE(fieldtest::NearRgba({c.expectedRaw, c.expectedRaw, 0, 1}, out.At(kCentreX, kCentreY), 1e-5));
}

INSTANTIATE_TEST_SUITE_P(Cases, RevealCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChangeCase {
    const char* name;
    Rgba current;
    Rgba previous;
    // Turned into the change threshold by RevealChangeThreshold. The same luma change of 0.1 has
    // to fail at 0 and pass at 1.
    float motionSens;
    // Whether each point counts as changed. Since all nine behave alike, the raw reveal is exactly
    // 1 or 0 and the ramp between plays no part.
    bool counts;
};
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// A whole picture changing by the same amount: every neighbourhood has nine changed points
// or none.
const ChangeCase kChangeCases[] = {
    {"LumaChangeBelowThresholdAtSens0", {0.5, 0.5, 0.5, 1}, {0.4, 0.4, 0.4, 1}, 0.0f, false},
    {"SameLumaChangeCountsAtSens1", {0.5, 0.5, 0.5, 1}, {0.4, 0.4, 0.4, 1}, 1.0f, true},
    {"AlphaChangeWeighsEightTenths", {0.3, 0.3, 0.3, 0.78}, {0.3, 0.3, 0.3, 0.6}, 0.0f, true},  // 0.144 >= 0.14
    {"SmallerAlphaChangeDoesNot", {0.3, 0.3, 0.3, 0.765}, {0.3, 0.3, 0.3, 0.6}, 0.0f, false},  // 0.132 < 0.14
};

class RevealChange : public RevealPass, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RevealChange, ThresholdOnLumaOrWeightedAlpha) {
    const ChangeCase& c = GetParam();
    RevealSettings s;
    s.thr = vyrfx::RevealChangeThreshold(c.motionSens);
    const Picture out =
        Run(Picture(kWidth, kHeight, c.current), Picture(kWidth, kHeight, c.previous), Picture(kWidth, kHeight), s);
    const double expected = c.counts ? 1.0 : 0.0;
    EXPECT_TRUE(fieldtest::NearRgba({expected, expected, 0, 1}, out.At(2, 7), 1e-6));
}

INSTANTIATE_TEST_SUITE_P(Cases, RevealChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RevealPass, ColdPassOnlyFadesThePreviousReveal) {
    RevealSettings cold;
    cold.warm = 0.0f;
    const Picture out = Run(Picture(kWidth, kHeight, kBrighter), Picture(kWidth, kHeight, kStill),
                            Picture(kWidth, kHeight, {0.6, 0, 0, 1}), cold);
    // Every pixel changed by 0.4 in luma, yet green is 0 because warm scales the raw reveal away.
    // The flat history is unaffected by the blur and only fades, from 0.6 to 0.552.
    EXPECT_TRUE(fieldtest::NearRgba({0.6 * 0.92, 0, 0, 1}, out.At(kCentreX, kCentreY), 1e-6));
}

TEST_F(RevealPass, TrailIsBlurredWithTapsTwoPixelsOut) {
    Picture history(kWidth, kHeight);
    history.Set(kCentreX, kCentreY, {1, 0, 0, 1});
    const Picture out = Run(Picture(kWidth, kHeight, kStill), Picture(kWidth, kHeight, kStill), history, {});
    // The centre weighs one half and each of the four taps one eighth, which adds up to 1, so the
    // blur alone does not dim the trail.
    EXPECT_NEAR(out.At(kCentreX, kCentreY)[0], 0.5 * 0.92, 1e-6);
    EXPECT_NEAR(out.At(kCentreX + 2, kCentreY)[0], 0.125 * 0.92, 1e-6);
    EXPECT_NEAR(out.At(kCentreX, kCentreY - 2)[0], 0.125 * 0.92, 1e-6);
    // One pixel out stays empty: the taps of column 6 read columns 4, 6 and 8, never the lit
    // column 5.
    EXPECT_NEAR(out.At(kCentreX + 1, kCentreY)[0], 0.0, 1e-6);
    EXPECT_NEAR(out.At(kCentreX + 1, kCentreY + 1)[0], 0.0, 1e-6);
}

TEST_F(RevealPass, FreshChangeOutweighsFadedTrail) {
    const Picture out = Run(WithChangedNeighbours(9), Picture(kWidth, kHeight, kStill),
                            Picture(kWidth, kHeight, {0.5, 0, 0, 1}), {});
    // The larger value wins: the raw 1 replaces the trail of 0.46 instead of adding to it.
    EXPECT_TRUE(fieldtest::NearRgba({1, 1, 0, 1}, out.At(kCentreX, kCentreY), 1e-6));
    // None of this pixel's neighbours lies in the changed block, so only the faded trail is left.
    EXPECT_TRUE(fieldtest::NearRgba({0.5 * 0.92, 0, 0, 1}, out.At(1, 1), 1e-6));
}

// Independent evaluation of one reveal pixel; the pass runs at its textures' size, so every
// lookup lands on a texel centre.
Rgba ExpectedRevealTexel(const Picture& current, const Picture& previous, const Picture& history, int x, int y,
                         const RevealSettings& s) {
    int n = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            // The border pixels ask for coordinates outside the picture, so this relies on At
            // accepting them and agreeing with the texture's edge handling.
            const Rgba c = current.At(x + i, y + j), d = previous.At(x + i, y + j);
            const double change =
                std::max(std::fabs(fieldtest::Luma(c) - fieldtest::Luma(d)), 0.8 * std::fabs(c[3] - d[3]));
            // A change equal to the threshold counts.
            n += change >= s.thr ? 1 : 0;
        }
    const double raw = fieldtest::Smoothstep(2.5, 5.0, n) * s.warm;
    // Reads red only, at the same pixel and two pixels away along each axis.
    const double hb = 0.5 * history.At(x, y)[0] + 0.125 * (history.At(x + 2, y)[0] + history.At(x - 2, y)[0] +
                                                           history.At(x, y + 2)[0] + history.At(x, y - 2)[0]);
    return {std::max(raw, hb * s.decay), raw, 0, 1};
}

TEST_F(RevealPass, MatchesReferenceOnMovingEdge) {
    Picture previous(kWidth, kHeight), current(kWidth, kHeight), history(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A soft-edged shape that moved two pixels right, over a textured background.
            const double background = 0.3 + 0.02 * ((x * 7 + y * 3) % 5);
            // The slanted edge crosses the rows at different columns, which gives neighbourhoods
            // with varying numbers of changed points.
            const double before = x + 0.5 * y < 5 ? 0.9 : background;
            const double after = x - 2 + 0.5 * y < 5 ? 0.9 : background;
            previous.Set(x, y, {before, before, before, 1});
            // The last two columns drop in alpha by 0.3, a weighted change of 0.24, so the alpha
            // path is used along with the luma path.
            current.Set(x, y, {after, after * 0.9, after, x > 8 ? 0.7 : 1.0});
            history.Set(x, y, {0.1 * ((x + 2 * y) % 7), 0, 0, 1});
        }
    RevealSettings s;
    s.thr = vyrfx::RevealChangeThreshold(0.6f);
    s.decay = 0.85f;
    const Picture out = Run(current, previous, history, s);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(
                fieldtest::NearRgba(ExpectedRevealTexel(current, previous, history, x, y, s), out.At(x, y), 1e-5))
                << "at " << x << ", " << y;
}

}  // namespace
