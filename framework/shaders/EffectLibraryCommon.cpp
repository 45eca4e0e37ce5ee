// The library's small groups: banners, declarations, field access, spaces, colour, input and
// mask, compositing, physics and hudOver.
#include "framework/shaders/EffectLibraryGroups.h"

namespace vyrfx {

// The leading newline ends whatever line the preceding text left open. The trailing one is needed
// too, because the declarations begin directly with a #define, which must start its own line.
const char* const kLibraryCommonBanner =
    "\n// ---------------------------------------------------------------- VyrFX common\n";

const char* const kLibraryDeclarations = R"(#define PI 3.14159265359
#define TAU 6.28318530718

uniform vec2 maxUV;          // used area of the input texture
uniform sampler2D maskField; // r mask, g small blur, b large blur, a luma
uniform vec2 fieldTexel;     // one mask-field texel in uv
uniform float beatClock;     // host bars since the instance started
uniform sampler2D motionField; // r motion history, g raw motion, b luma
uniform sampler2D physField;   // rg body velocity (uv/s), ba spring displacement (uv)
)";

// fieldGrad samples 1.5 texels to either side and divides by the full distance of 3 texels. With a
// texel of 0.01, a channel rising from 0.4 to 0.7 gives 0.3 / 0.03 = 10 per uv unit. `ch` indexes
// the vec4, so it must be 0 to 3.
const char* const kLibraryFieldAccess = R"(
// ---- field access (uv clamped to the picture)
vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, 0.0, 1.0)); }
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).rg; }
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).ba; }
vec4 field(vec2 p) { return texture(maskField, clamp(p, 0.0, 1.0)); }
// Gradient of one mask-field channel in uv units; points into the person.
vec2 fieldGrad(vec2 p, int ch) {
    vec2 e = 1.5 * fieldTexel;
    float dx = field(p + vec2(e.x, 0.0))[ch] - field(p - vec2(e.x, 0.0))[ch];
    float dy = field(p + vec2(0.0, e.y))[ch] - field(p - vec2(0.0, e.y))[ch];
    return vec2(dx, dy) / (2.0 * e);
}
)";

// At 1920 x 1080 ASPECT() is about 1.778, so toP turns (0.5, 0.5) into (0.889, 0.5); lengths and
// angles are true to the screen only in P space. The max keeps a zero height from dividing by
// zero. rot2 lists its columns, so the vector goes on the right: rot2(PI / 2) * vec2(1, 0) gives
// (0, 1), while vector * matrix turns the other way.
const char* const kLibrarySpaces = R"(
// ---- spaces: uv runs 0..1; P space is 1 high and ASPECT() wide
float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
float PX() { return 1.0 / max(resolution.y, 1.0); }
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }
// Turns a vector counter-clockwise by a.
mat2 rot2(float a) {
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);
}
)";

// grad4 stretches t to 0..3 and blends within one third: t = 0.5 gives s = 1.5, halfway from b to
// c. At s = 1 and s = 2 the next branch starts with weight 0, so the ramp has no jumps.
// hex(0xFF8000) gives about (1, 0.502, 0), with no gamma conversion.
const char* const kLibraryColour = R"(
// ---- colour
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// Four-stop ramp: a at t <= 0, b at 1/3, c at 2/3, d at t >= 1.
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d) {
    float s = 3.0 * clamp(t, 0.0, 1.0);
    if (s < 1.0) return mix(a, b, s);
    if (s < 2.0) return mix(b, c, s - 1.0);
    return mix(c, d, s - 2.0);
}
// A 0xRRGGBB colour.
vec3 hex(int h) {
    return vec3(float((h >> 16) & 255), float((h >> 8) & 255), float(h & 255)) / 255.0;
}
)";

// srcPM clamps before scaling by maxUV, so a point outside the picture cannot land in the unused
// part of the texture. maskOfInput calls luma, so this group must follow the colour group. With
// Luma_Key 0.5 the key runs from 0 at luma 0.46 to 1 at 0.54. The final step matters for low keys:
// a transparent pixel counts as black, and at Luma_Key 0 the smoothstep alone would give it a mask
// of 0.5.
const char* const kLibraryInputMask = R"(
// ---- input picture and person mask
vec4 srcPM(vec2 p) { return texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV); }
vec3 srcRGB(vec2 p) {
    vec4 s = srcPM(p);
    return s.a > 1e-4 ? s.rgb / s.a : vec3(0.0);
}
// Full-resolution person mask where the input reads s (premultiplied): 1 for "Full Frame",
// else the luma key or the input's alpha. For effects that have read the input there already.
float maskOfInput(vec4 s) {
    if (Scope < 0.5) return 1.0;
    if (int(Mask_Source + 0.5) == 1) {
        vec3 c = s.a > 1e-4 ? s.rgb / s.a : vec3(0.0);
        return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(c)) * step(1e-4, s.a);
    }
    return s.a;
}
// Full-resolution person mask at p.
float maskAt(vec2 p) { return maskOfInput(srcPM(p)); }
)";

// outPM expects a straight colour: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5). safePM
// and over expect premultiplied ones; safePM cuts (0.8, 0.2, 0, 0.5) to (0.5, 0.2, 0, 0.5), since
// no channel may exceed alpha. Its exponent test must come before the clamps, because GLSL leaves
// clamp and min undefined for NaN.
const char* const kLibraryCompositing = R"(
// ---- premultiplied compositing
vec4 outPM(vec3 c, float a) {
    float k = clamp(a, 0.0, 1.0);
    return vec4(clamp(c, 0.0, 1.0) * k, k);
}
// Final guard: transparent black for NaN or infinite components (tested on the exponent bits,
// which optimisers cannot assume away), else a valid premultiplied colour.
vec4 safePM(vec4 c) {
    uvec4 exponent = floatBitsToUint(c) & uvec4(0x7F800000u);
    if (any(equal(exponent, uvec4(0x7F800000u)))) return vec4(0.0);
    float a = clamp(c.a, 0.0, 1.0);
    return vec4(min(clamp(c.rgb, 0.0, 1.0), vec3(a)), a);
}
vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }
)";

// Despite its wording this is not the end of the library: physics, studio 3D and hudOver are
// placed after it.
const char* const kLibraryCommonEndBanner =
    "// ---------------------------------------------------------------- end common\n";

// Scaling x by the aspect puts both components in the same unit, so length() and angles of the
// results are meaningful on screen. At an aspect of 1.778 a bodyVel of (0.5, 0.5) becomes about
// (1.42, 0.8). With Inertia at 0, inertiaP returns zero.
const char* const kLibraryPhysics = R"(
// ---- body physics in P units
vec2 bodyVelP(vec2 p) {
    vec2 v = 1.6 * bodyVel(p);
    return vec2(v.x * ASPECT(), v.y);
}
// Spring lag and overshoot, scaled by the Inertia parameter.
vec2 inertiaP(vec2 p) {
    vec2 d = inertiaD(p);
    return vec2(d.x * ASPECT(), d.y) * Inertia;
}
)";

// The colour is worked out from the old alpha, so alpha may be overwritten only afterwards. An
// overlay of (0.5, 0, 0, 0.5) on opaque blue gives (0.5, 0, 0.5); on an empty pixel it gives (1,
// 0, 0) with alpha 0.5. The result stays straight and must be premultiplied before output. Where
// the total coverage is at most 1e-4 the division is skipped and col is kept.
const char* const kLibraryHudOver = R"(
// ---- lays a premultiplied overlay on a straight colour with coverage
void hudOver(inout vec3 col, inout float alpha, vec4 hud) {
    float na = hud.a + alpha * (1.0 - hud.a);
    if (na > 1e-4) col = (hud.rgb + col * alpha * (1.0 - hud.a)) / na;
    alpha = na;
}
)";

}  // namespace vyrfx
