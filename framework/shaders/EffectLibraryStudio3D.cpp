// Studio-3D lighting of the effect shader library, used by the wrapper's studio-3D stage and
// open to effects.
#include "framework/shaders/EffectLibraryGroups.h"

namespace vyrfx {

// The tube's strength w is 1 on the contour and 0 at distance hw: width 1 and inset 0 give hw =
// 0.19, so b = 0.595 gives w = 0.5 before the wobble. `around` must keep its +x, -x, +y, -y order,
// or the normals tilt wrongly. make3DPM lights the straight colour, premultiplies it by fx.a, lays
// the tube over it and puts the shadow underneath. The length test avoids normalising a zero
// gradient. The shadow samples the mask up and to the left, so it falls down and to the right. An
// edge of 0 removes the tube.
const char* const kLibraryStudio3D = R"(
// ---- studio 3D
// rimTube3 from the wide-blurred mask already read: b at uv and, in `around`, at
// uv + (e.x, 0), uv - (e.x, 0), uv + (0, e.y) and uv - (0, e.y) with e = 1.5 fieldTexel.
vec4 rimTube3Around(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy,
                    float b, vec4 around) {
    if (width <= 0.001) return vec4(0.0);
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + 0.2 * inset;
    vec2 pp = uv * vec2(resolution.x / resolution.y, 1.0);
    float nz = (fbm2(7.0 * pp + vec2(0.0, 0.1 * time)) - 0.5) * lumpy * 1.2;
    float w = 1.0 - abs(b - cb) / hw + nz;
    if (w <= 0.0) return vec4(0.0);

    float wx = abs(around.x - cb) - abs(around.y - cb);
    float wy = abs(around.z - cb) - abs(around.w - cb);
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + vec2(0.6 * nz, 0.6 * nz), 1.0));

    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float df = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = (1.0 - N.z) * (1.0 - N.z);
    vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(col * al, al);
}

// A lit tube along the contour b = 0.5 + 0.2 inset of the wide-blurred mask, half width
// 0.05 + 0.14 width in b units, wobbling with fbm2 by `lumpy`. Premultiplied.
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
    vec2 e = 1.5 * fieldTexel;
    vec4 around = vec4(field(uv + vec2(e.x, 0.0)).b, field(uv - vec2(e.x, 0.0)).b, field(uv + vec2(0.0, e.y)).b,
                       field(uv - vec2(0.0, e.y)).b);
    return rimTube3Around(uv, width, c0, c1, hi, gloss, inset, lumpy, field(uv).b, around);
}

// Relights a premultiplied effect output as a glossy object: a dome following the body plus
// relief from the luma, a key light that swings with the body's motion, a rim tube tinted
// with the effect's own material, and a soft drop shadow plus a contact shadow behind it.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
    vec2 e = 2.0 * fieldTexel;
    vec4 F = field(uv);
    vec4 Fx1 = field(uv + vec2(e.x, 0.0));
    vec4 Fx0 = field(uv - vec2(e.x, 0.0));
    vec4 Fy1 = field(uv + vec2(0.0, e.y));
    vec4 Fy0 = field(uv - vec2(0.0, e.y));
    vec2 gB = vec2(0.65 * (Fx1.b - Fx0.b) + 0.35 * (Fx1.g - Fx0.g), 0.65 * (Fy1.b - Fy0.b) + 0.35 * (Fy1.g - Fy0.g));
    vec2 gL = vec2(Fx1.a - Fx0.a, Fy1.a - Fy0.a) * step(0.2, F.r);
    vec3 N = normalize(vec3(-(7.5 * gB + 2.2 * gL) * relief, 1.0));

    // The effect's colour, and its hue at full value.
    vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3(0.0);
    float cm = max(c.r, max(c.g, c.b));
    vec3 hueC = cm > 1e-3 ? c / cm : vec3(1.0);

    // Key light swinging with the body, rim light from behind, fill from below right.
    vec2 bv = 1.6 * bodyVel(uv);
    vec3 V = vec3(0.0, 0.0, 1.0);
    vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
    vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
    vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));

    float dk = max(dot(N, Lk), 0.0);
    float df = max(dot(N, Lf), 0.0);
    float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
    float fres = pow(1.0 - max(N.z, 0.0), 2.5);
    vec3 Hk = normalize(Lk + V);
    float nh = max(dot(N, Hk), 0.0);
    float coat = pow(nh, 110.0);
    float broad = pow(nh, 14.0);
    float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));

    vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * 0.28 * df + 0.4) * ao +
               vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad) +
               mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
    // Filmic tone map (no clipped colours), then a little extra saturation.
    lit = 1.0 - exp(-1.7 * lit);
    lit = mix(vec3(luma(lit)), lit, 1.18);
    vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

    // Rim tube of the effect's own material; where the effect is thin, the input picture a
    // little inside the figure gives the tint.
    // The wide blur's gradient as fieldGrad(uv, 2) works it out; the tube reuses its reads.
    vec2 eg = 1.5 * fieldTexel;
    vec4 around = vec4(field(uv + vec2(eg.x, 0.0)).b, field(uv - vec2(eg.x, 0.0)).b, field(uv + vec2(0.0, eg.y)).b,
                       field(uv - vec2(0.0, eg.y)).b);
    vec2 g = vec2(around.x - around.y, around.z - around.w) / (2.0 * eg);
    vec2 inw = length(g) > 1e-3 ? normalize(g) * 0.015 : vec2(0.0);
    vec4 s4 = srcPM(uv + inw);
    vec3 tint = fx.a > 0.25 ? c : (s4.a > 1e-3 ? s4.rgb / s4.a : vec3(0.6));
    vec4 rim = rimTube3Around(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55, F.b, around);
    vec4 res = over(rim, r);

    // Soft drop shadow plus tight contact shadow: the figure floats just off the background.
    float sh = 0.55 * smoothstep(0.05, 0.55, field(uv - vec2(0.02, -0.032)).b) +
               0.35 * smoothstep(0.3, 0.6, field(uv - vec2(0.004, -0.006)).b);
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}
)";

}  // namespace vyrfx
