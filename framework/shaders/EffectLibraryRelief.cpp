// Relief lighting of the effect shader library.
#include "framework/shaders/EffectLibraryGroups.h"

namespace vyrfx {

// Dividing by flatD and subtracting flatS cancel the light on a normal facing the viewer, so flat
// areas get diffuse 1 and no highlight. The ao term still darkens where the wide blur is low: b =
// 0.3 gives 0.775, and from 0.6 up it is 1. The step on F.r keeps background luma out of the
// relief, and the last smoothstep fades the effect away outside the mask. `lit` is not clamped, so
// vol3DPM can return colour above its alpha, which safePM would cut back.
const char* const kLibraryReliefLighting = R"(
// ---- relief lighting: the blurred mask as an inflated height field with fine relief from the
// luma, lit by a key light with rim and specular terms; a flat field gives col back unchanged.
vec3 vol3D(vec3 col, vec2 uv, float amt) {
    if (amt <= 0.001) return col;
    vec2 e = 2.0 * fieldTexel;
    vec4 F = field(uv);
    vec4 Fx1 = field(uv + vec2(e.x, 0.0));
    vec4 Fx0 = field(uv - vec2(e.x, 0.0));
    vec4 Fy1 = field(uv + vec2(0.0, e.y));
    vec4 Fy0 = field(uv - vec2(0.0, e.y));
    vec2 gB = vec2(0.65 * (Fx1.b - Fx0.b) + 0.35 * (Fx1.g - Fx0.g), 0.65 * (Fy1.b - Fy0.b) + 0.35 * (Fy1.g - Fy0.g));
    vec2 gL = vec2(Fx1.a - Fx0.a, Fy1.a - Fy0.a) * step(0.2, F.r);
    vec2 gM = vec2(Fx1.r - Fx0.r, Fy1.r - Fy0.r);
    vec3 N = normalize(vec3(-(7.0 * gB + 1.2 * gM + 1.8 * gL), 1.0));

    vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
    float flatD = 0.3 + Ld.z;
    float flatS = pow(H.z, 40.0);
    float dif = (0.3 + clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float spc = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - flatS, 0.0);
    float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep(0.0, 0.6, F.b);

    vec3 lit = col * dif * ao + (0.6 * col + 0.4) * rim * 0.7 + 0.55 * spc;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + 0.5 * F.g));
}
vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
    vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3(0.0);
    return vec4(vol3D(c, uv, amt) * pm.a, pm.a);
}
)";

}  // namespace vyrfx
