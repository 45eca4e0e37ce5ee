// Library functions evaluated inside the assembled program and compared with values worked
// out independently here.
#include <cmath>
#include <limits>

#include "ProbeProgram.h"
#include "ShaderHashes.h"

namespace vyrtest {
namespace {

class LibraryProbe : public GlTest {};

// GLSL has no literal for either value, so they reach the shader as texels of the argument
// texture.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(LibraryProbe, SafePMGivesAValidPremultipliedColourOrTransparentBlack) {
    ProbeProgram probe("safePM(a0)");
    ASSERT_TRUE(probe.Ready());
    // Colour channels are clamped into 0..alpha and alpha into 0..1: at alpha 0.5 a red of 2
    // becomes 0.5 and a blue of -1 becomes 0, while alpha 3 becomes 1 and caps a blue of 2 at 1.
    // One non-finite channel blanks all four. The tolerance of 0 demands exact results.
    probe.ExpectCases(
        {
            {"out of range, rgb above alpha", {{{2, 0.5f, -1, 0.5f}}}, {0.5f, 0.5f, 0, 0.5f}},
            {"valid colour unchanged", {{{0.1f, 0.2f, 0.3f, 0.4f}}}, {0.1f, 0.2f, 0.3f, 0.4f}},
            {"alpha above one", {{{0.5f, 0.7f, 2, 3}}}, {0.5f, 0.7f, 1, 1}},
            {"negative alpha", {{{0.2f, 0.2f, 0.2f, -1}}}, {0, 0, 0, 0}},
            {"NaN in red", {{{kNaN, 0.2f, 0.2f, 1}}}, {0, 0, 0, 0}},
            {"NaN in alpha", {{{0.2f, 0.2f, 0.2f, kNaN}}}, {0, 0, 0, 0}},
            {"+inf in green", {{{0.2f, kInf, 0.2f, 1}}}, {0, 0, 0, 0}},
            {"-inf in blue", {{{0.2f, 0.2f, -kInf, 1}}}, {0, 0, 0, 0}},
        },
        0.0f);
}

// Premultiplied input texels along x, read at their centres.
GLuint CreateInputRow(const std::vector<Vec4>& texels) {
    std::vector<float> rgba;
    for (const Vec4& t : texels) rgba.insert(rgba.end(), t.begin(), t.end());
    return CreateFloatTexture(static_cast<int>(texels.size()), 1, rgba);
}

// Gives a0.xy the centre of one texel in a row and leaves a1..a3 zero. At(1, 4) reads at u = 1.5 /
// 4 = 0.375, and v = 0.5 is the middle of the single row.
std::array<Vec4, 4> At(int texel, int texels) {
    return {{{(texel + 0.5f) / static_cast<float>(texels), 0.5f, 0, 0}}};
}

TEST_F(LibraryProbe, SrcRGBUnpremultipliesOnlyAboveTheAlphaGuard) {
    const GLuint input = CreateInputRow({{0.00004f, 0.00002f, 0.00001f, 0.00005f},
                                         {0.25f, 0.1f, 0.05f, 0.5f},
                                         {0.0001f, 0.00005f, 0, 0.0002f},
                                         {0.3f, 0.3f, 0.3f, 1}});
    ProbeProgram probe("srcRGB(a0.xy), 0.0");
    ASSERT_TRUE(probe.Ready());
    // Above the guard the result is rgb / alpha: 0.25 / 0.5 = 0.5 and 0.0001 / 0.0002 = 0.5. The
    // first texel would divide to (0.8, 0.4, 0.2), so black there places the guard between alpha
    // 0.00005 and 0.0002. At u = 1.7 the read lands on the last texel, whose alpha is 1.
    probe.ExpectCases(
        {
            {"alpha 0.00005 is black", At(0, 4), {0, 0, 0, 0}},
            {"alpha 0.5", At(1, 4), {0.5f, 0.2f, 0.1f, 0}},
            {"alpha 0.0002", At(2, 4), {0.5f, 0.25f, 0, 0}},
            {"outside the picture clamps to the edge", {{{1.7f, 0.5f, 0, 0}}}, {0.3f, 0.3f, 0.3f, 0}},
        },
        1e-5f, input);
    glDeleteTextures(1, &input);
}

TEST_F(LibraryProbe, MaskAtFollowsScopeAndMaskSource) {
    // Grey g at alpha a: straight luma g.
    auto grey = [](float g, float a) { return Vec4{g * a, g * a, g * a, a}; };
    // The second texel separates straight from premultiplied luma: its straight grey 0.16 is above
    // the key of 0.12, but its stored value is 0.16 * 0.5 = 0.08, below it. The last texel, bright
    // at alpha 0.3, tells a luma mask (1) from an alpha mask (0.3).
    const GLuint input = CreateInputRow({grey(0.08f, 0.5f), grey(0.16f, 0.5f), grey(0.12f, 1), {0, 0, 0, 0},
                                         grey(0.9f, 0.3f)});
    ProbeProgram probe("maskAt(a0.xy), 0.0, 0.0, 0.0");
    ASSERT_TRUE(probe.Ready());
    // Builds the uniform setter for one mode. The inner lambda must capture by value, because
    // scope and maskSource are gone by the time Evaluate runs it.
    auto mode = [](float scope, float maskSource) {
        return [=](ffglex::ShaderProgram& p) {
            p.Set("Scope", scope);
            p.Set("Mask_Source", maskSource);
            p.Set("Luma_Key", 0.12f);
        };
    };
    SCOPED_TRACE("Full Frame, even with Luma Key chosen");
    probe.ExpectCases({{"luma 0.08", At(0, 5), {1, 0, 0, 0}},
                       {"transparent", At(3, 5), {1, 0, 0, 0}}},
                      0.0f, input, {}, mode(0, 1));
    // A trace lasts until the end of the test body, so a failure in a later group also prints the
    // messages of the groups before it; the latest one names the mode under test.
    SCOPED_TRACE("Person by Luma Key 0.12");
    // A luma equal to the key gives 0.5, while 0.04 to either side already gives 0 or 1, so the
    // soft edge is no wider than that. A transparent texel is outside the mask.
    probe.ExpectCases({{"luma 0.08", At(0, 5), {0, 0, 0, 0}},
                       {"luma 0.16", At(1, 5), {1, 0, 0, 0}},
                       {"luma at the key", At(2, 5), {0.5f, 0, 0, 0}},
                       {"transparent", At(3, 5), {0, 0, 0, 0}},
                       {"bright, partly covered", At(4, 5), {1, 0, 0, 0}}},
                      1e-5f, input, {}, mode(1, 1));
    SCOPED_TRACE("Person by alpha");
    probe.ExpectCases({{"alpha 0.5", At(0, 5), {0.5f, 0, 0, 0}},
                       {"alpha 1", At(2, 5), {1, 0, 0, 0}},
                       {"transparent", At(3, 5), {0, 0, 0, 0}},
                       {"alpha 0.3", At(4, 5), {0.3f, 0, 0, 0}}},
                      1e-6f, input, {}, mode(1, 0));
    glDeleteTextures(1, &input);
}

TEST_F(LibraryProbe, Vol3DLeavesColourAloneOnAFlatFieldAndAtTinyAmounts) {
    ProbeProgram probe("vol3D(a0.rgb, a1.xy, a1.z), 0.0");
    ASSERT_TRUE(probe.Ready());
    // Every texel is the same, so the field has no slope anywhere for the relief to light, and
    // even amount 1 has to hand the colour back.
    const GLuint flat = CreateSolidTexture(8, 8, {1, 1, 1, 0.4f});
    probe.ExpectCases({{"amt 1, centre", {{{0.2f, 0.5f, 0.9f, 0}, {0.5f, 0.5f, 1, 0}}}, {0.2f, 0.5f, 0.9f, 0}},
                       {"amt 1, corner", {{{0.7f, 0.1f, 0.0f, 0}, {0.05f, 0.95f, 1, 0}}}, {0.7f, 0.1f, 0.0f, 0}},
                       {"amt 0.5", {{{1, 1, 1, 0}, {0.3f, 0.6f, 0.5f, 0}}}, {1, 1, 1, 0}}},
                      1e-6f, 0, {{"maskField", flat}});

    // A bumpy body: the same colours are relit at amt 1 but returned exactly at amt 0.001.
    std::vector<float> bumps;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // b stays within 0.1..0.9, so the blur channels remain valid mask values while still
            // sloping in both directions.
            const float b = 0.5f + 0.4f * std::sin(1.3f * x + 0.7f * y);
            bumps.insert(bumps.end(), {0.9f, 0.8f * b, b, 0.3f + 0.05f * x});
        }
    const GLuint bumpy = CreateFloatTexture(8, 8, bumps);
    // Both columns share colour and position and differ only in a1.z, the amount, so a difference
    // between their results comes from the amount alone.
    const std::vector<std::array<Vec4, 4>> args = {{{{0.2f, 0.5f, 0.9f, 0}, {0.4f, 0.6f, 0.001f, 0}}},
                                                   {{{0.2f, 0.5f, 0.9f, 0}, {0.4f, 0.6f, 1, 0}}}};
    const std::vector<Vec4> relit = probe.Evaluate(args, 0, {{"maskField", bumpy}});
    // The comparison is exact, so even a faint blend towards the relit colour would fail it.
    EXPECT_EQ(relit[0], (Vec4{0.2f, 0.5f, 0.9f, 0}));
    // Shows that this field really triggers the lighting; without it, a vol3D that returned its
    // input at every amount would pass the whole test.
    EXPECT_GT(std::fabs(relit[1][0] - 0.2f) + std::fabs(relit[1][1] - 0.5f) + std::fabs(relit[1][2] - 0.9f), 0.01f);
    glDeleteTextures(1, &flat);
    glDeleteTextures(1, &bumpy);
}

TEST_F(LibraryProbe, Grad4RunsThroughItsFourStops) {
    // a red, b green, c blue, d white (d packed into the w components).
    ProbeProgram probe("grad4(a0.x, a1.xyz, a2.xyz, a3.xyz, vec3(a1.w, a2.w, a3.w)), 0.0");
    ASSERT_TRUE(probe.Ready());
    auto at = [](float t) { return std::array<Vec4, 4>{{{t, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}}; };
    // The stops sit at 0, 1/3, 2/3 and 1 with straight lines between them. At t = 1/6, halfway
    // from red to green, the result is (0.5, 0.5, 0); t outside 0..1 holds the end colour.
    probe.ExpectCases({{"below 0", at(-0.5f), {1, 0, 0, 0}},
                       {"0", at(0), {1, 0, 0, 0}},
                       {"1/6", at(1.0f / 6.0f), {0.5f, 0.5f, 0, 0}},
                       {"1/3", at(1.0f / 3.0f), {0, 1, 0, 0}},
                       {"1/2", at(0.5f), {0, 0.5f, 0.5f, 0}},
                       {"2/3", at(2.0f / 3.0f), {0, 0, 1, 0}},
                       {"1", at(1), {1, 1, 1, 0}},
                       {"above 1", at(2), {1, 1, 1, 0}}},
                      1e-5f);
}

TEST_F(LibraryProbe, HexReadsRRGGBB) {
    ProbeProgram probe("hex(int(a0.x)), 0.0");
    ASSERT_TRUE(probe.Ready());
    // The codes travel as floats, which hold every integer up to 2^24 exactly, so 0xFFFFFF
    // survives the trip. 0xFF8000 splits into 255, 128 and 0, each divided by 255.
    probe.ExpectCases({{"0xFF8000", {{{float(0xFF8000), 0, 0, 0}}}, {1, 128 / 255.0f, 0, 0}},
                       {"0x123456", {{{float(0x123456), 0, 0, 0}}}, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0}},
                       {"black", {{{0, 0, 0, 0}}}, {0, 0, 0, 0}},
                       {"white", {{{float(0xFFFFFF), 0, 0, 0}}}, {1, 1, 1, 0}}},
                      1e-6f);
}

// ---- hashes, against their formulas worked out on the processor (ShaderHashes.h)
TEST_F(LibraryProbe, HashesMatchTheirFormulas) {
    // Column pair per point: (hash11(p.x), hash21(p), hash22(p)), then (hash32(p), 0).
    ProbeProgram probe("a0.w < 0.5 ? vec4(hash11(a0.x), hash21(a0.xy), hash22(a0.xy)) : vec4(hash32(a0.xy), 0.0)");
    ASSERT_TRUE(probe.Ready());
    const float points[][2] = {{0, 0}, {1, 2}, {12.5f, 7.25f}, {-3, 5}, {0.37f, 0.91f}, {123, 456}, {640, 360}};
    std::vector<std::array<Vec4, 4>> args;
    // a0.w selects which half of the expression a column evaluates, so each point takes two
    // neighbouring columns.
    for (const auto& p : points) {
        args.push_back({{{p[0], p[1], 0, 0}}});
        args.push_back({{{p[0], p[1], 0, 1}}});
    }
    const std::vector<Vec4> results = probe.Evaluate(args);
    // Rounding differences grow through the hashes' products, so allow a little.
    constexpr float kTolerance = 4e-3f;
    // Results keep the order of the arguments, so point i owns entries 2i and 2i + 1; point 3, for
    // instance, is in columns 6 and 7.
    for (std::size_t i = 0; i < std::size(points); ++i) {
        const float x = points[i][0], y = points[i][1];
        const Vec4 first = results[2 * i], second = results[2 * i + 1];
        const auto h22 = Hash22(x, y);
        const auto h32 = Hash32(x, y);
        SCOPED_TRACE(::testing::Message() << "p = (" << x << ", " << y << ")");
        // The hashes end in a fraction, where rounding can carry a value past 1 and back to 0.
        // Measured round the circle, 0.999 and 0.001 are only 0.002 apart.
        EXPECT_LT(CircularDistance(first[0], Hash11(x)), kTolerance) << "hash11";
        EXPECT_LT(CircularDistance(first[1], Hash21(x, y)), kTolerance) << "hash21";
        EXPECT_LT(CircularDistance(first[2], h22[0]), kTolerance) << "hash22.x";
        EXPECT_LT(CircularDistance(first[3], h22[1]), kTolerance) << "hash22.y";
        EXPECT_LT(CircularDistance(second[0], h32[0]), kTolerance) << "hash32.x";
        EXPECT_LT(CircularDistance(second[1], h32[1]), kTolerance) << "hash32.y";
        EXPECT_LT(CircularDistance(second[2], h32[2]), kTolerance) << "hash32.z";
    }
}

// ---- simplex noise, ported step by step from its published description
struct Noise3 {
    float x, y, z;
};

// Using floor keeps the result in 0..289 for negative cells too: 300 gives 11 and -1 gives 288.
float Mod289(float x) { return x - std::floor(x / 289.0f) * 289.0f; }
// Arguments here reach at most 288 + 288 + 1 = 577, so the product stays near 11.3 million, below
// 2^24, and is still an exact integer in a float. Permute(3) is 103 * 3 = 309, reduced to 20.
float Permute(float x) { return Mod289((34.0f * x + 1.0f) * x); }

// Finds the tetrahedron that holds v and sums a fading gradient contribution from each of its four
// corners.
float SimplexNoise(Noise3 v) {
    const float cx = 1.0f / 6.0f, cy = 1.0f / 3.0f;
    // Skewing by a third of the coordinate sum lets floor pick the cell, and t undoes the skew.
    // For (0.5, 0.5, 0.5), s is 0.5, the cell is (1, 1, 1), t is 0.5 and the offset x0 is zero.
    const float s = (v.x + v.y + v.z) * cy;
    float i[3] = {std::floor(v.x + s), std::floor(v.y + s), std::floor(v.z + s)};
    const float t = (i[0] + i[1] + i[2]) * cx;
    const float x0[3] = {v.x - i[0] + t, v.y - i[1] + t, v.z - i[2] + t};
    // g = step(x0.yzx, x0.xyz); l = 1 - g; i1 = min(g, l.zxy); i2 = max(g, l.zxy)
    const float g[3] = {x0[0] >= x0[1] ? 1.0f : 0.0f, x0[1] >= x0[2] ? 1.0f : 0.0f, x0[2] >= x0[0] ? 1.0f : 0.0f};
    const float l[3] = {1 - g[0], 1 - g[1], 1 - g[2]};
    const float lzxy[3] = {l[2], l[0], l[1]};
    float i1[3], i2[3];
    // i1 and i2 step along the largest offset first, then the next. For x0 = (0.1, 0.2, 0.3), g is
    // (0, 0, 1) and lzxy is (0, 1, 1), giving i1 = (0, 0, 1) and i2 = (0, 1, 1).
    for (int k = 0; k < 3; ++k) {
        i1[k] = std::fmin(g[k], lzxy[k]);
        i2[k] = std::fmax(g[k], lzxy[k]);
    }
    float corner[4][3];
    for (int k = 0; k < 3; ++k) {
        corner[0][k] = x0[k];
        corner[1][k] = x0[k] - i1[k] + cx;
        corner[2][k] = x0[k] - i2[k] + cy;
        corner[3][k] = x0[k] - 0.5f;
    }
    // The cell is reduced only now, because x0 above needs its true position; from here on it just
    // feeds the permutation.
    for (float& c : i) c = Mod289(c);
    const float offX[4] = {0, i1[0], i2[0], 1}, offY[4] = {0, i1[1], i2[1], 1}, offZ[4] = {0, i1[2], i2[2], 1};
    float result = 0;
    for (int c = 0; c < 4; ++c) {
        const float p = Permute(Permute(Permute(i[2] + offZ[c]) + i[1] + offY[c]) + i[0] + offX[c]);
        // 7 x 7 gradient grid: ns = (2/7, 0.5/7 - 1, 1/7)
        const float n = 0.142857142857f;
        const float nsx = 2.0f * n, nsy = 0.5f * n - 1.0f, nsz = n;
        // Takes p modulo 49, then splits it into a column xi and a row yi of the grid. For p =
        // 100, j is 2, xi is 0 and yi is 2, so gx is about -0.929 and gy about -0.357.
        const float j = p - 49.0f * std::floor(p * nsz * nsz);
        const float xi = std::floor(j * nsz);
        const float yi = std::floor(j - 7.0f * xi);
        float gx = xi * nsx + nsy;
        float gy = yi * nsx + nsy;
        const float h = 1.0f - std::fabs(gx) - std::fabs(gy);
        if (h <= 0) {  // fold the octahedron: a = b + (floor(b) * 2 + 1) * -1
            // Negative components gain 1 and the others lose 1. Continuing p = 100, h is about
            // -0.286, so gx becomes 0.071 and gy 0.643; h itself is kept.
            gx -= std::floor(gx) * 2.0f + 1.0f;
            gy -= std::floor(gy) * 2.0f + 1.0f;
        }
        const float lengthSquared = gx * gx + gy * gy + h * h;
        // A straight line in the squared length stands in for 1 / sqrt: at 0.7 both give about
        // 1.195. An exact square root here would drift from the approximation.
        const float norm = 1.79284291400159f - 0.85373472095314f * lengthSquared;
        const float* x = corner[c];
        // The clamp has to come before the squaring, or a corner beyond the cut-off would turn
        // positive again and contribute.
        float m = std::fmax(0.6f - (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), 0.0f);
        m = m * m;
        result += m * m * norm * (gx * x[0] + gy * x[1] + h * x[2]);
    }
    return 42.0f * result;
}

TEST_F(LibraryProbe, SimplexNoiseMatchesItsDescription) {
    ProbeProgram probe("snoise(a0.xyz), 0.0, 0.0, 0.0");
    ASSERT_TRUE(probe.Ready());
    const Noise3 points[] = {{0.1f, 0.2f, 0.3f}, {1.7f, -2.3f, 0.45f}, {10.2f, 3.3f, -7.9f},
                             {0.5f, 0.5f, 0.5f}, {-4.1f, 8.8f, 2.2f},  {100.3f, 51.7f, 12.1f}};
    std::vector<std::array<Vec4, 4>> args;
    for (const Noise3& p : points) args.push_back({{{p.x, p.y, p.z, 0}}});
    const std::vector<Vec4> results = probe.Evaluate(args);
    float spread = 0;
    for (std::size_t i = 0; i < std::size(points); ++i) {
        const float expected = SimplexNoise(points[i]);
        EXPECT_NEAR(results[i][0], expected, 2e-3f) << "snoise(" << points[i].x << ", " << points[i].y << ", "
                                                     << points[i].z << ")";
        spread += std::fabs(expected);
    }
    EXPECT_GT(spread, 0.3f);  // the points are not all at zero crossings
}

TEST_F(LibraryProbe, RimTube3DrawsNothingAtZeroWidth) {
    // The mask field's wide blur sits exactly on the tube's contour (b = 0.5 + 0.2 * 0.35).
    const GLuint onContour = CreateSolidTexture(8, 8, {1, 1, 0.57f, 0.5f});
    ProbeProgram probe("rimTube3(a0.xy, a0.z, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55)");
    ASSERT_TRUE(probe.Ready());
    // The three columns differ only in width. The last one proves that the point lies on the tube,
    // so the zeros in the first two come from the width and not from missing the contour.
    const std::vector<Vec4> results = probe.Evaluate(
        {{{{0.5f, 0.5f, 0, 0}}}, {{{0.5f, 0.5f, 0.001f, 0}}}, {{{0.5f, 0.5f, 0.6f, 0}}}}, 0,
        {{"maskField", onContour}});
    EXPECT_EQ(results[0], (Vec4{0, 0, 0, 0})) << "width 0";
    EXPECT_EQ(results[1], (Vec4{0, 0, 0, 0})) << "width 0.001";
    EXPECT_NEAR(results[2][3], 1.0f, 1e-6f) << "width 0.6 on the contour is opaque";
    glDeleteTextures(1, &onContour);
}

}  // namespace
}  // namespace vyrtest
