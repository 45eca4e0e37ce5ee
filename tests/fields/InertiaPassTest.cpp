// The inertia pass: the spring displacement low-passed over a nine-tap golden-angle disc of
// radius 0.04 that is circular on screen.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/FieldPassUniforms.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

constexpr int kWidth = 48;
constexpr int kHeight = 27;

class InertiaPass : public fieldtest::FieldPassTest {
protected:
    // The target has the size of the input, so each output texel centre falls on an input texel
    // centre. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a
    // value; an unusable program yields a zero picture after the failure is recorded.
    Picture Run(const Picture& phys, float aspYX) {
        ffglex::ShaderProgram& program = Program(vyrfx::kInertiaFragmentShader);
        EXPECT_TRUE(program.IsReady());
        if (!program.IsReady()) return Picture(phys.width, phys.height);
        return Render(program, phys.width, phys.height, {{"physTex", Texture(phys)}},
                      [&](auto& p) { p.Set("aspYX", aspYX); });
    }
};

// Independent evaluation: nine points on a sunflower disc, the centre counted twice.
Rgba ExpectedInertiaTexel(const Picture& phys, double u, double v, double aspYX) {
    double dx = 0, dy = 0;
    for (int k = 0; k <= 8; ++k) {
        const double angle = 2.39996 * k;
        // The square root spreads the points evenly over the disc's area: k = 2 lies at radius
        // 0.02 and k = 8 at the full 0.04.
        const double r = k == 0 ? 0.0 : 0.04 * std::sqrt(k / 8.0);
        const double weight = k == 0 ? 2.0 : 1.0;
        // Only the x offset is scaled. For a 1920 by 1080 viewport, 0.04 * 0.5625 * 1920 and 0.04
        // * 1080 are both 43.2 pixels, which makes the disc round on screen.
        const Rgba p = phys.Sample(fieldtest::Clamp(u + std::cos(angle) * r * aspYX, 0, 1),
                                   fieldtest::Clamp(v + std::sin(angle) * r, 0, 1));
        dx += weight * p[2];
        dy += weight * p[3];
    }
    // The weights add up to 10: 2 for the centre plus 8 single points. Displacement is read from
    // blue and alpha but written to red and green.
    return {dx / 10.0, dy / 10.0, 0, 1};
}

// Averaging a constant must return it, even in the corners where points are clamped. The different
// red and green inputs would show up if the pass read the wrong channels.
TEST_F(InertiaPass, ConstantDisplacementPassesThrough) {
    const Picture out = Run(Picture(kWidth, kHeight, {0.7, -0.2, 0.03, -0.05}), 0.5625f);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{24, 13}, std::pair{47, 26}})
        EXPECT_TRUE(fieldtest::NearRgba({0.03, -0.05, 0, 1}, out.At(x, y), 1e-6));
}

struct AspectCase {
    const char* name;
    int viewportWidth;
    int viewportHeight;
};
void PrintTo(const AspectCase& c, std::ostream* out) { *out << c.name; }

// These give factors of 0.5625, about 1.778 and 1, so the x offset is shrunk, stretched and left
// alone.
const AspectCase kAspectCases[] = {
    {"Landscape16By9", 1920, 1080},
    {"Portrait9By16", 1080, 1920},
    {"Square", 1000, 1000},
};

class InertiaDisc : public InertiaPass, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(InertiaDisc, MatchesGoldenAngleDiscAverage) {
    const AspectCase& c = GetParam();
    Picture phys(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Sharp displacement features: a stripe, a spot and a smooth ramp.
            const double stripe = (x >= 20 && x < 23) ? 0.08 : 0.0;
            const double spot = (x == 10 && y == 20) ? -0.08 : 0.0;
            // The ramp runs from -0.03 in the bottom row to 0.022 in the top one, so both signs
            // occur.
            phys.Set(x, y, {0.5, 0.5, stripe + spot, 0.002 * y - 0.03});
        }
    // The factor comes from the viewport and not from the 48 by 27 field, which stays the same in
    // all cases.
    const float aspYX = vyrfx::InertiaAspectFor(c.viewportWidth, c.viewportHeight);
    const Picture out = Run(phys, aspYX);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(fieldtest::NearRgba(ExpectedInertiaTexel(phys, out.U(x), out.V(y), aspYX), out.At(x, y), 2e-5))
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Aspects, InertiaDisc, ::testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
