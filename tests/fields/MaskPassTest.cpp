// The mask pass: coverage and premultiplied luma of each field texel, in the three mask modes.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

constexpr int kFieldWidth = 16;
constexpr int kFieldHeight = 8;

// One row for a uniformly coloured input. The expected mask is read from the red output and the
// expected luma, still multiplied by alpha, from the alpha output.
struct SolidMaskCase {
    const char* name;
    Rgba input;  // premultiplied
    float maskMode;
    float lumaKey;
    double expectedMask;
    double expectedLuma;
};
void PrintTo(const SolidMaskCase& c, std::ostream* out) { *out << c.name; }

// Grey of straight value g at alpha 0.5, premultiplied; its straight luma is g.
Rgba HalfAlphaGrey(double g) { return {g * 0.5, g * 0.5, g * 0.5, 0.5}; }

// The key band reaches 0.04 to either side of lumaKey, so 0.12 gives 0.08 to 0.16. For grey 0.10,
// t = 0.02 / 0.08 = 0.25 and the mask is 0.0625 * 2.5 = 0.15625, while the luma is 0.10 * 0.5 =
// 0.05. Mode 0.6 must act as mode 1: grey 0.08 then gives 0, where alpha mode would give 0.5.
const SolidMaskCase kSolidCases[] = {
    {"TransparentAlphaMode", {0, 0, 0, 0}, 0, 0.12f, 0, 0},
    {"TransparentLumaKeyMode", {0, 0, 0, 0}, 1, 0.12f, 0, 0},
    {"TransparentFullFrame", {0, 0, 0, 0}, 2, 0.12f, 1, 0},
    {"TransparentWithStrayColourLumaKeyMode", {0.6, 0.6, 0.6, 0}, 1, 0.12f, 0, 0},
    {"OpaqueAlphaMode", {0.2, 0.5, 0.8, 1}, 0, 0.12f, 1, 0.4445},  // 0.0598 + 0.2935 + 0.0912
    {"HalfAlphaAlphaMode", {0.1, 0.25, 0.4, 0.5}, 0, 0.12f, 0.5, 0.22225},
    {"LumaKeyBelowBand", HalfAlphaGrey(0.08), 1, 0.12f, 0, 0.04},
    {"LumaKeyCentreOfBand", HalfAlphaGrey(0.12), 1, 0.12f, 0.5, 0.06},
    {"LumaKeyQuarterIntoBand", HalfAlphaGrey(0.10), 1, 0.12f, 0.15625, 0.05},  // t = 0.25
    {"LumaKeyAboveBand", HalfAlphaGrey(0.16), 1, 0.12f, 1, 0.08},
    // Alpha 5e-4 is still above the 1e-4 guard: keyed on its straight luma 0.5.
    {"NearlyTransparentIsStillKeyed", {0.00025, 0.00025, 0.00025, 0.0005}, 1, 0.12f, 1, 0.00025},
    {"ModeRoundsToNearest", HalfAlphaGrey(0.08), 0.6f, 0.12f, 0, 0.04},
    {"FullFrameIgnoresAlpha", HalfAlphaGrey(0.3), 2, 0.12f, 1, 0.15},
};

class MaskPass : public fieldtest::FieldPassTest, public ::testing::WithParamInterface<SolidMaskCase> {};

TEST_P(MaskPass, SolidPictureGivesCoverageAndLuma) {
    const SolidMaskCase& c = GetParam();
    ffglex::ShaderProgram& program = Program(vyrfx::kMaskFragmentShader);
    ASSERT_TRUE(program.IsReady());
    // With one colour everywhere, each lookup returns the same value, so the input size and tap
    // positions have no influence and only the per-tap arithmetic is tested.
    const GLuint input = Texture(Picture(8, 8, c.input));
    const Picture out = Render(program, kFieldWidth, kFieldHeight, {{"inputTexture", input}}, [&](auto& p) {
        p.Set("maxUV", 1.0f, 1.0f);
        p.Set("fieldTexel", 1.0f / kFieldWidth, 1.0f / kFieldHeight);
        p.Set("maskMode", c.maskMode);
        p.Set("lumaKey", c.lumaKey);
    });
    // Green and blue must be zero in every mode, which is why whole texels are compared.
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x)
            ASSERT_TRUE(fieldtest::NearRgba({c.expectedMask, 0, 0, c.expectedLuma}, out.At(x, y), 1e-4))
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskPass, ::testing::ValuesIn(kSolidCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture with smooth colour and alpha variation in the lower-left part of a larger
// hardware texture, and something else outside it that must not leak in.
Picture VariedPicture(int hardwareWidth, int hardwareHeight, int width, int height) {
    // The fill is opaque and strongly coloured, so a pass that ignored maxUV and stretched its
    // lookups over the whole texture would miss the expected values.
    Picture picture(hardwareWidth, hardwareHeight, {1, 0, 1, 1});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha swings over the range 0 to 1, so the picture has nearly transparent and nearly
            // opaque places. Colour is multiplied by it below because the pass takes premultiplied
            // input.
            const double a = 0.5 + 0.5 * std::sin(0.9 * x + 0.4 * y);
            const double r = 0.5 + 0.5 * std::sin(0.7 * x);
            const double g = 0.5 + 0.5 * std::cos(0.5 * y + 0.3 * x);
            const double b = 0.25 + 0.2 * std::sin(1.3 * y);
            picture.Set(x, y, {r * a, g * a, b * a, a});
        }
    return picture;
}

// Independent evaluation of one field texel: four bilinear taps a quarter texel off the
// centre, coverage per mode, luma of the premultiplied colour.
Rgba ExpectedMaskTexel(const Picture& input, double u, double v, double du, double dv, double maxU, double maxV,
                       int mode, double lumaKey) {
    double m = 0, l = 0;
    const double offsets[4][2] = {{-du, -dv}, {du, -dv}, {-du, dv}, {du, dv}};
    for (const auto& o : offsets) {
        // Clamping happens in picture coordinates, before scaling by maxU and maxV, so the lookup
        // position never goes past the picture's edge at 0.75 of the texture.
        const Rgba c = input.Sample(fieldtest::Clamp(u + o[0], 0, 1) * maxU, fieldtest::Clamp(v + o[1], 0, 1) * maxV);
        // Dividing by alpha recovers the straight colour; the guard avoids dividing by zero and
        // counts an almost empty tap as black.
        const double y = c[3] > 1e-4 ? fieldtest::Luma({c[0] / c[3], c[1] / c[3], c[2] / c[3], 1}) : 0.0;
        if (mode == 0) m += c[3];
        // Keying uses straight luma and is not weighted by alpha, so a half-transparent bright tap
        // still counts as full coverage.
        if (mode == 1) m += c[3] >= 1e-4 ? fieldtest::Smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
        if (mode == 2) m += 1.0;
        l += y * c[3];
    }
    // Each tap is keyed before averaging. Smoothstep is not linear, so keying the averaged colour
    // would give other values near the band.
    return {m / 4, 0, 0, l / 4};
}

class MaskPassOnPicture : public fieldtest::FieldPassTest, public ::testing::WithParamInterface<int> {};

TEST_P(MaskPassOnPicture, MatchesFourTapAverageInsideVisiblePicture) {
    const int mode = GetParam();
    const float lumaKey = 0.4f;
    ffglex::ShaderProgram& program = Program(vyrfx::kMaskFragmentShader);
    ASSERT_TRUE(program.IsReady());
    // The visible part is 30 by 18 texels of a 40 by 24 texture, which makes both maxU and maxV
    // 0.75.
    const Picture input = VariedPicture(40, 24, 30, 18);
    const float maxU = 30.0f / 40.0f, maxV = 18.0f / 24.0f;
    const GLuint texture = Texture(input);
    const Picture out = Render(program, kFieldWidth, kFieldHeight, {{"inputTexture", texture}}, [&](auto& p) {
        p.Set("maxUV", maxU, maxV);
        p.Set("fieldTexel", 1.0f / kFieldWidth, 1.0f / kFieldHeight);
        p.Set("maskMode", static_cast<float>(mode));
        p.Set("lumaKey", lumaKey);
    });
    // A quarter of a field texel: 0.25 / 16 = 0.015625 across and 0.25 / 8 = 0.03125 up. The pass
    // is given the whole texel size, so it must apply the quarter itself.
    const double du = 0.25 / kFieldWidth, dv = 0.25 / kFieldHeight;
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x) {
            const Rgba expected =
                ExpectedMaskTexel(input, out.U(x), out.V(y), du, dv, maxU, maxV, mode, lumaKey);
            ASSERT_TRUE(fieldtest::NearRgba(expected, out.At(x, y), 1e-4)) << "at " << x << ", " << y;
        }
}

// Mode 2 is exercised by the solid cases above. The naming function calls anything but 0
// LumaKeyMode, so adding another mode here needs a name of its own to keep test names unique.
INSTANTIATE_TEST_SUITE_P(Modes, MaskPassOnPicture, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "AlphaMode" : "LumaKeyMode"; });

}  // namespace
