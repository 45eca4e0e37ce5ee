// The studio-3D stage of the wrapper ("Studio 3D") and the relief lighting vol3D behind
// "Volume 3D", run in the assembled program on crafted fields and compared pixel by pixel with
// the processor's evaluation of their formulas (Studio3DReference).
#include <cmath>

#include "ProbeProgram.h"
#include "Studio3DReference.h"
#include "ffglqs/Effect.h"

namespace vyrtest {
namespace {

// Output size of the wrapper draws, and the crafted textures. The field's 40 texels do not
// line up with the 16 pixels, so the reads at 1.5 and 2 field texels, and the shadow's
// offsets, land inside texels rather than on their edges.
constexpr int kOutput = 16;
constexpr int kFieldSize = 40;
constexpr int kInputSize = 24;
constexpr double kTime = 3.7;  // moves the rim's wobble
// Reads closer than this (in texels) to a texel edge could pick another texel on the GL
// than in the reference: coordinates carry rounding of about 1e-7, some 1e-5 texel at these
// sizes. Such pixels are left out, and the test checks that few are.
constexpr double kEdgeMargin = 1e-3;

using Channels = std::array<float, 4>;
using FieldOf = std::function<Channels(float u, float v)>;

float Clamp01(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

// ---- mask fields: r mask, g small blur, b large blur, a luma
struct FieldCase {
    const char* name;
    FieldOf mask;
};

const FieldCase kFields[] = {
    {"flat body", [](float, float) { return Channels{1, 0.9f, 0.8f, 0.4f}; }},
    {"flat, on the rim's contour", [](float, float) { return Channels{1, 1, 0.57f, 0.3f}; }},
    {"dome with luma ripples",
     [](float u, float v) {
         const float d = std::hypot(u - 0.45f, v - 0.5f);
         return Channels{d < 0.38f ? 1.0f : 0.0f, Clamp01(1.15f - 1.9f * d), Clamp01(1.05f - 1.5f * d),
                         0.4f + 0.2f * std::sin(9 * u + 4 * v)};
     }},
    {"slope across the outline",
     [](float u, float v) {
         return Channels{u > 0.3f ? 1.0f : 0.0f, 0.1f + 0.8f * u, 0.2f + 0.7f * u - 0.1f * v, 0.5f + 0.3f * v};
     }},
};

// Premultiplied input picture; transparent in a band on the left, where a thin effect's rim
// falls back to grey.
Channels InputPicture(float u, float v) {
    const float alpha = u < 0.2f ? 0.0f : 0.9f;
    return {(0.2f + 0.6f * u) * alpha, (0.8f - 0.5f * v) * alpha, 0.4f * alpha, alpha};
}

GLuint Upload(const NearestTexture& texture) {
    return CreateFloatTexture(texture.Width(), texture.Height(), texture.Texels());
}

struct Studio3DScene {
    const char* name;
    D2 bodyVelocity;  // physField rg, the same everywhere
    D2 maxUV;
};

struct EffectColour {
    const char* name;
    Vec4 premultiplied;
};

// fbm2 at the arguments the rim's wobble gives it at each output pixel centre, from the GL.
struct NoiseSample {
    float x, y, value;
};
using NoiseTable = std::vector<NoiseSample>;

// The arguments rimTube3 passes to fbm2 at the output pixel centres (aspect 1).
std::vector<std::array<float, 2>> WobbleArguments() {
    std::vector<std::array<float, 2>> arguments;
    for (int y = 0; y < kOutput; ++y)
        for (int x = 0; x < kOutput; ++x)
            arguments.push_back({7.0f * (x + 0.5f) / kOutput,
                                 7.0f * (y + 0.5f) / kOutput + 0.1f * static_cast<float>(kTime)});
    return arguments;
}

NoiseTable GlFbm2AtOutputPixels() {
    ProbeProgram probe("fbm2(a0.xy), 0.0, 0.0, 0.0");
    if (!probe.Ready()) return {};
    std::vector<std::array<Vec4, 4>> args;
    for (const auto& p : WobbleArguments()) args.push_back({{{p[0], p[1], 0, 0}}});
    const std::vector<Vec4> values = probe.Evaluate(args);
    NoiseTable table;
    for (std::size_t i = 0; i < args.size(); ++i) table.push_back({args[i][0][0], args[i][0][1], values[i][0]});
    return table;
}

// The sample nearest to (x, y); the reference asks at the pixel centres only, up to rounding.
double LookUp(const NoiseTable& table, float x, float y) {
    const NoiseSample* nearest = &table.front();
    for (const NoiseSample& sample : table)
        if (std::hypot(sample.x - x, sample.y - y) < std::hypot(nearest->x - x, nearest->y - y)) nearest = &sample;
    return nearest->value;
}

// The wrapper's studio-3D stage over a 16 x 16 output, single precision on the GL against
// double here. Values reach about 2 (the rim's highlight goes past 1: nothing re-guards the
// stage's output), with float rounding of about 1e-6 of that per step; the clear-coat power
// 110 of N.H can multiply an error in N.H by up to 110, which the crafted normals keep small.
// 2e-5 leaves room over the 3e-6 seen on llvmpipe; a wrong term of any formula moves values
// by 1e-3 or more.
constexpr float kStudio3DTolerance = 2e-5f;

class Studio3DFormula : public GlTest {};

TEST_F(Studio3DFormula, WrapperStageMatchesItsFormulas) {
    SourceEffect effect("uniform vec4 effectColour;\nvoid main() { fragColor = effectColour; }");
    ffglex::ShaderProgram program;
    ASSERT_TRUE(Compile(program, ffglqs::Effect::kVertexShader, FragmentProgramOf(effect)));

    const NearestTexture input(kInputSize, kInputSize, InputPicture);
    const GLuint inputTexture = Upload(input);
    // The rim's wobble is fbm2, whose hashes round differently here and on the GL by up to a
    // few 1e-3 (checked on its own below); the reference takes the GL's fbm2 values so that
    // everything else can be held to a tight tolerance.
    const NoiseTable glNoise = GlFbm2AtOutputPixels();
    ASSERT_EQ(glNoise.size(), static_cast<std::size_t>(kOutput * kOutput));
    const Studio3DScene scenes[] = {
        {"still body", {0, 0}, {1, 1}},
        {"moving body swings the key light", {0.25, -0.15}, {1, 1}},
        {"picture in part of the input texture", {0, 0}, {0.75, 0.5}},
    };
    const EffectColour colours[] = {
        {"opaque orange", {0.8f, 0.4f, 0.1f, 1}},
        {"half-covered blue", {0.1f, 0.2f, 0.35f, 0.5f}},
        {"thin: the rim takes the input's tint", {0.05f, 0.02f, 0.01f, 0.2f}},
        {"transparent", {0, 0, 0, 0}},
    };
    const float studio3DValues[] = {0.0f, 0.5f, 1.0f};

    int compared = 0, leftOut = 0;
    for (const FieldCase& fieldCase : kFields) {
        const NearestTexture mask(kFieldSize, kFieldSize, fieldCase.mask);
        const GLuint maskTexture = Upload(mask);
        for (const Studio3DScene& scene : scenes) {
            const Channels velocity = {static_cast<float>(scene.bodyVelocity.x),
                                       static_cast<float>(scene.bodyVelocity.y), 0, 0};
            const NearestTexture phys(4, 4, [&](float, float) { return velocity; });
            const GLuint physTexture = Upload(phys);
            const LibraryInputs in{&mask, &phys, &input, scene.maxUV, {kOutput, kOutput},
                                   {1.0 / kFieldSize, 1.0 / kFieldSize}, kTime,
                                   [&](float x, float y) { return LookUp(glNoise, x, y); }};
            for (const EffectColour& colour : colours)
                for (float studio3D : studio3DValues) {
                    const FloatImage image = RenderToFloat(
                        program, kOutput, kOutput,
                        {{"inputTexture", inputTexture}, {"maskField", maskTexture}, {"physField", physTexture}},
                        [&](ffglex::ShaderProgram& p) {
                            const Vec4& c = colour.premultiplied;
                            p.Set("effectColour", c[0], c[1], c[2], c[3]);
                            p.Set("maxUV", static_cast<float>(scene.maxUV.x), static_cast<float>(scene.maxUV.y));
                            p.Set("resolution", static_cast<float>(kOutput), static_cast<float>(kOutput));
                            p.Set("fieldTexel", 1.0f / kFieldSize, 1.0f / kFieldSize);
                            p.Set("time", static_cast<float>(kTime));
                            p.Set("Studio_3D", studio3D);
                        });
                    const D4 fx = {colour.premultiplied[0], colour.premultiplied[1], colour.premultiplied[2],
                                   colour.premultiplied[3]};
                    for (int y = 0; y < kOutput; ++y)
                        for (int x = 0; x < kOutput; ++x) {
                            const D2 uv = {(x + 0.5) / kOutput, (y + 0.5) / kOutput};
                            mask.ResetEdgeMargin();
                            input.ResetEdgeMargin();
                            const D4 expected = Studio3DStage(in, fx, uv, studio3D);
                            if (std::fmin(mask.EdgeMargin(), input.EdgeMargin()) < kEdgeMargin) {
                                ++leftOut;
                                continue;
                            }
                            ++compared;
                            const Vec4 got = image.at(x, y);
                            for (int k = 0; k < 4; ++k)
                                ASSERT_NEAR(got[k], expected[k], kStudio3DTolerance)
                                    << fieldCase.name << ", " << scene.name << ", " << colour.name << ", Studio 3D "
                                    << studio3D << ", pixel " << x << "," << y << ", component " << k;
                            if (studio3D == 0.0f) {
                                ASSERT_EQ(got, colour.premultiplied) << "Studio 3D 0 leaves it alone";
                            }
                        }
                }
            glDeleteTextures(1, &physTexture);
        }
        glDeleteTextures(1, &maskTexture);
    }
    EXPECT_LT(leftOut, compared / 20) << "too many pixels read near a texel edge";
    glDeleteTextures(1, &inputTexture);
    program.Release();
}

// fbm2, the rim's wobble, against its five octaves of value noise. Its hashes take the fraction
// of a product that reaches about 2.2e4, where one float step is 2^-9 (about 0.002); rounding
// in the steps before it can add a step or two. vnoise and fbm2 are weighted means of hashes,
// so they carry the same error: 1e-2 allows five such steps.
TEST_F(Studio3DFormula, RimWobbleNoiseMatchesItsOctaves) {
    const NoiseTable gl = GlFbm2AtOutputPixels();
    ASSERT_EQ(gl.size(), static_cast<std::size_t>(kOutput * kOutput));
    float lowest = 1, highest = 0;
    for (const NoiseSample& sample : gl) {
        EXPECT_NEAR(sample.value, Fbm2(sample.x, sample.y), 1e-2f) << "fbm2(" << sample.x << ", " << sample.y << ")";
        lowest = std::fmin(lowest, sample.value);
        highest = std::fmax(highest, sample.value);
    }
    EXPECT_GT(highest - lowest, 0.2f) << "the noise varies over the picture";
}

// The crafted scenes reach every part of make3DPM: rim, the rim's grey fall-back tint, and a
// relit colour that changes with the relief of the field.
TEST(Studio3DReferenceCoverage, TheScenesReachRimGreyTintAndRelief) {
    const NearestTexture input(kInputSize, kInputSize, InputPicture);
    const NearestTexture still(4, 4, [](float, float) { return Channels{0, 0, 0, 0}; });
    int rimPixels = 0, greyTintedRim = 0;
    double reliefSpread = 0;
    for (const FieldCase& fieldCase : kFields) {
        const NearestTexture mask(kFieldSize, kFieldSize, fieldCase.mask);
        const LibraryInputs in{&mask, &still, &input, {1, 1}, {kOutput, kOutput},
                               {1.0 / kFieldSize, 1.0 / kFieldSize}, kTime, {}};
        double lowest = 1, highest = 0;
        for (int y = 0; y < kOutput; ++y)
            for (int x = 0; x < kOutput; ++x) {
                const D2 uv = {(x + 0.5) / kOutput, (y + 0.5) / kOutput};
                // A transparent effect: only rim and shadow; a grey-tinted rim stays grey.
                const D4 thin = Make3DPM(in, {0, 0, 0, 0}, uv, 0.9, 0.6, 0.0);
                rimPixels += thin[3] > 0.05;
                greyTintedRim += thin[3] > 0.05 && thin[0] == thin[2];
                // An opaque effect without rim and shadow: the relit colour alone.
                const double red = Make3DPM(in, {0.8, 0.4, 0.1, 1}, uv, 0.9, 0.0, 0.0)[0];
                lowest = std::fmin(lowest, red);
                highest = std::fmax(highest, red);
            }
        reliefSpread = std::fmax(reliefSpread, highest - lowest);
    }
    EXPECT_GT(rimPixels, 20);
    EXPECT_GT(greyTintedRim, 3);
    EXPECT_GT(reliefSpread, 0.05);
}

// ---- vol3D and vol3DPM, the relief lighting that "Volume 3D" sets the amount of
struct Vol3DPoint {
    const char* name;
    float u, v;  // chosen off the field's texel edges (40 texels: 0.3 and 0.7 of a texel)
};

const Vol3DPoint kVol3DPoints[] = {
    {"centre", 12.3f / kFieldSize, 20.7f / kFieldSize},
    {"upper right", 30.7f / kFieldSize, 31.3f / kFieldSize},
    {"near the left edge", 3.3f / kFieldSize, 9.7f / kFieldSize},
    {"lower middle", 20.3f / kFieldSize, 5.3f / kFieldSize},
};

// Single-precision evaluation against the double reference: normal and lights keep about
// 1e-6, the specular power 40 of N.H multiplies that by up to 40.
constexpr float kVol3DTolerance = 5e-5f;

class Volume3DFormula : public GlTest {};

TEST_F(Volume3DFormula, ReliefLightingMatchesItsFormulas) {
    ProbeProgram probe("a2.x < 0.5 ? vec4(vol3D(a0.rgb, a1.xy, a1.z), 0.0) : vol3DPM(a0, a1.xy, a1.z)");
    ASSERT_TRUE(probe.Ready());
    const float amounts[] = {0.0f, 0.5f, 1.0f};
    const Vec4 colours[] = {{0.8f, 0.4f, 0.1f, 1}, {0.1f, 0.5f, 0.9f, 0.6f}, {0, 0, 0, 0.3f}};
    const NearestTexture noInput(1, 1, [](float, float) { return Channels{0, 0, 0, 0}; });
    for (const FieldCase& fieldCase : kFields) {
        const NearestTexture mask(kFieldSize, kFieldSize, fieldCase.mask);
        const GLuint maskTexture = Upload(mask);
        const LibraryInputs in{&mask, &noInput, &noInput, {1, 1}, {1, 1}, {1.0 / kFieldSize, 1.0 / kFieldSize}, 0, {}};
        std::vector<std::array<Vec4, 4>> args;
        std::vector<Vec4> expected;
        std::vector<std::string> names;
        for (const Vol3DPoint& point : kVol3DPoints)
            for (float amount : amounts)
                for (const Vec4& colour : colours)
                    for (float premultiplied : {0.0f, 1.0f}) {
                        // vol3D takes the straight colour, vol3DPM the premultiplied one.
                        const float a = colour[3];
                        const Vec4 argument =
                            premultiplied ? Vec4{colour[0] * a, colour[1] * a, colour[2] * a, a} : colour;
                        args.push_back({{argument, {point.u, point.v, amount, 0}, {premultiplied, 0, 0, 0}, {}}});
                        mask.ResetEdgeMargin();
                        if (premultiplied) {
                            const D4 r = Vol3DPM(in, {argument[0], argument[1], argument[2], argument[3]},
                                                 {point.u, point.v}, amount);
                            expected.push_back({float(r[0]), float(r[1]), float(r[2]), float(r[3])});
                        } else {
                            const D3 r = Vol3D(in, {colour[0], colour[1], colour[2]}, {point.u, point.v}, amount);
                            expected.push_back({float(r.x), float(r.y), float(r.z), 0});
                        }
                        ASSERT_GE(mask.EdgeMargin(), kEdgeMargin) << point.name;
                        names.push_back(std::string(fieldCase.name) + ", " + point.name + ", Volume 3D " +
                                        std::to_string(amount) + (premultiplied ? ", vol3DPM" : ", vol3D"));
                    }
        const std::vector<Vec4> results = probe.Evaluate(args, 0, {{"maskField", maskTexture}},
                                                         [](ffglex::ShaderProgram& p) {
                                                             p.Set("fieldTexel", 1.0f / kFieldSize, 1.0f / kFieldSize);
                                                         });
        for (std::size_t i = 0; i < results.size(); ++i) {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(results[i][k], expected[i][k], kVol3DTolerance) << names[i] << ", component " << k;
            const bool straightAtZero = args[i][1][2] == 0.0f && args[i][2][0] == 0.0f;
            if (straightAtZero) {
                EXPECT_EQ(results[i], expected[i]) << names[i] << ": vol3D at 0 returns col exactly";
            }
        }
        glDeleteTextures(1, &maskTexture);
    }
}

}  // namespace
}  // namespace vyrtest
