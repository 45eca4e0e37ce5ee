// The guarded maths inside the assembled program: defined results where the built-ins are
// undefined, the built-in result elsewhere.
#include <cmath>

#include "ProbeProgram.h"

namespace vyrtest {
namespace {

class SafeMathProbe : public GlTest {};

constexpr float kPi = 3.14159265f;

TEST_F(SafeMathProbe, SmoothstepHandlesFallingEdgesAndHardSteps) {
    // x: float form; yzw: the vec3 form, whose components run the same float form.
    ProbeProgram probe("fxSmoothstep(a0.x, a0.y, a0.z), fxSmoothstep(a1.xyz, a2.xyz, a3.xyz)");
    ASSERT_TRUE(probe.Ready());
    // With t = 0.5 this is 0.25 * 2 = 0.5; the falling edge has t = 0.75, giving 0.5625 * 1.5 =
    // 0.84375.
    const float rising = 0.5f * 0.5f * (3.0f - 2.0f * 0.5f);
    const float falling = 0.75f * 0.75f * (3.0f - 2.0f * 0.75f);  // t = (0.25 - 1) / (0 - 1)
    // The built-in is undefined once the first edge is not below the second. With equal edges the
    // guarded form is a hard step in which the edge itself already counts as 1. The outer vec3
    // components check clamping on both sides.
    probe.ExpectCases(
        {
            {"rising edge, middle", {{{0, 1, 0.5f, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0.5f, -1, 2, 0}}},
             {rising, rising, 0, 1}},
            {"falling edge", {{{1, 0, 0.25f, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0.25f, 2, -1, 0}}},
             {falling, falling, 0, 1}},
            {"hard step below, at and above the edge",
             {{{0.5f, 0.5f, 0.4f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.4f, 0.5f, 0.6f, 0}}},
             {0, 0, 1, 1}},
        },
        1e-6f);
}

TEST_F(SafeMathProbe, NormalizeOfAZeroVectorHasADefinedDirection) {
    // The overloads return different sizes, so the helper pads each to a vec4. a1.x holds the
    // vector size, compared against halves to avoid testing floats for equality.
    ProbeProgram probe("normalizeProbe(a0, a1.x)",
                       "vec4 normalizeProbe(vec4 v, float size) {\n"
                       "    if (size < 2.5) return vec4(fxNormalize(v.xy), 0.0, 0.0);\n"
                       "    if (size < 3.5) return vec4(fxNormalize(v.xyz), 0.0);\n"
                       "    return fxNormalize(v);\n"
                       "}\n");
    ASSERT_TRUE(probe.Ready());
    // Only the vec3 form has a non-zero fallback, (0, 0, 1). The square of 1e-25 underflows to 0
    // in a float, so that vector must be treated as zero as well.
    probe.ExpectCases(
        {
            {"vec2 zero", {{{0, 0, 0, 0}, {2, 0, 0, 0}}}, {0, 0, 0, 0}},
            {"vec3 zero points up", {{{0, 0, 0, 0}, {3, 0, 0, 0}}}, {0, 0, 1, 0}},
            {"vec4 zero", {{{0, 0, 0, 0}, {4, 0, 0, 0}}}, {0, 0, 0, 0}},
            {"vec2 below the threshold", {{{1e-25f, 0, 0, 0}, {2, 0, 0, 0}}}, {0, 0, 0, 0}},
            {"vec2 3-4-5", {{{3, 4, 0, 0}, {2, 0, 0, 0}}}, {0.6f, 0.8f, 0, 0}},
            {"vec3", {{{0, 0, -2, 0}, {3, 0, 0, 0}}}, {0, 0, -1, 0}},
            {"vec4", {{{1, 1, 1, 1}, {4, 0, 0, 0}}}, {0.5f, 0.5f, 0.5f, 0.5f}},
        },
        1e-6f);
}

TEST_F(SafeMathProbe, AtanIsZeroAtTheOrigin) {
    ProbeProgram probe("fxAtan(a0.x, a0.y), fxAtan(a0.z), 0.0, 0.0");
    ASSERT_TRUE(probe.Ready());
    // The arguments are y then x, so (1, 0) gives pi / 2 and (0, -1) gives pi. Unguarded, the pair
    // (1e-21, -1e-21) would point at 3 pi / 4; the expected 0 shows that the guard covers a small
    // area, not just the exact origin.
    probe.ExpectCases(
        {
            {"origin", {{{0, 0, 0, 0}}}, {0, 0, 0, 0}},
            {"below the threshold", {{{1e-21f, -1e-21f, 0, 0}}}, {0, 0, 0, 0}},
            {"straight up", {{{1, 0, 1, 0}}}, {kPi / 2, kPi / 4, 0, 0}},
            {"left", {{{0, -1, -1, 0}}}, {kPi, -kPi / 4, 0, 0}},
        },
        1e-5f);
}

TEST_F(SafeMathProbe, PowSqrtAndLogStayFiniteOutsideTheirDomain) {
    ProbeProgram probe("fxPow(a0.x, a0.y), fxSqrt(a0.z), fxLog(a0.w), fxLog2(a1.x)");
    ASSERT_TRUE(probe.Ready());
    // Zero and negative arguments are expected to act like 1e-30, which gives about -69.1 for the
    // natural logarithm and -99.7 for base 2.
    const float logFloor = std::log(1e-30f);
    const float log2Floor = std::log2(1e-30f);
    // A negative base counts as zero, so fxPow(-2, 2) is 0 and not 4.
    probe.ExpectCases(
        {
            {"negative base, negative argument, zero", {{{-2, 2, -1, 0}, {-1, 0, 0, 0}}}, {0, 0, logFloor, log2Floor}},
            {"inside the domain", {{{2, 3, 9, 1}, {8, 0, 0, 0}}}, {8, 3, 0, 3}},
        },
        1e-3f);
}

// Effect code calls the plain names; the assembly hands it the guarded versions.
TEST_F(SafeMathProbe, EffectCallsOfPlainBuiltinsAreGuarded) {
    ProbeProgram probe("smoothstep(a0.x, a0.y, a0.z), normalize(a1.xyz)");
    ASSERT_TRUE(probe.Ready());
    // The last three components are the normalized zero vector, (0, 0, 1) as in fxNormalize.
    probe.ExpectCases({{"hard step and zero vector", {{{0.5f, 0.5f, 0.7f, 0}, {0, 0, 0, 0}}}, {1, 0, 0, 1}}}, 1e-6f);
}

}  // namespace
}  // namespace vyrtest
