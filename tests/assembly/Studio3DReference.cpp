/*
 * Shades one pixel at a time from nearest-filtered float textures, turning differences between
 * neighbouring field texels into a surface normal and lighting it. Studio3DStage gates Make3DPM,
 * which relights the effect colour, lays the tube from RimTube3 over it and slips a shadow
 * beneath; Vol3DPM wraps Vol3D in the same way for straight colour. Colours enter and leave the
 * stage and the PM functions premultiplied, while the lighting inside works on straight colour.
 * The state that outlives a call is each texture's edgeMargin, which keeps shrinking over
 * successive reads, so it must be reset before the reads it should describe.
 */
#include "Studio3DReference.h"

#include <algorithm>
#include <cmath>

namespace vyrtest {

// ---------------------------------------------------------------- nearest reads

NearestTexture::NearestTexture(int width, int height,
                               const std::function<std::array<float, 4>(float u, float v)>& atCentre)
    : width(width), height(height) {
    texels.reserve(static_cast<std::size_t>(width) * height * 4);
    // Rows are the outer loop, so texel (x, y) starts at (y * width + x) * 4, the layout Read
    // indexes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<float, 4> value = atCentre((x + 0.5f) / width, (y + 0.5f) / height);
            texels.insert(texels.end(), value.begin(), value.end());
        }
}

int NearestTexture::Index(double coordinate, int size) const {
    // With size 8, coordinate 0.3 scales to 2.4: the nearest inner edge is 2, the margin 0.4 and
    // the index 2. Coordinate 1.0 scales to 8, is measured against edge 7, and the final clamp
    // returns 7. The size must be at least 2, or the edge clamp would have its bounds reversed.
    const double scaled = coordinate * size;
    // Only the inner edges matter: past the outer ones clamp-to-edge picks the border texel.
    const double nearestEdge = std::clamp(std::round(scaled), 1.0, static_cast<double>(size - 1));
    edgeMargin = std::min(edgeMargin, std::fabs(scaled - nearestEdge));
    return std::clamp(static_cast<int>(std::floor(scaled)), 0, size - 1);
}

D4 NearestTexture::Read(D2 uv) const {
    const std::size_t i = (static_cast<std::size_t>(Index(uv.y, height)) * width + Index(uv.x, width)) * 4;
    return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

namespace {

// ---------------------------------------------------------------- small vector algebra

D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, D3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
D3 operator+(D3 a, double s) { return {a.x + s, a.y + s, a.z + s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// t is not limited to 0..1; Make3DPM passes 1.18 to push past b.
D3 Mix(D3 a, D3 b, double t) { return a + (b - a) * t; }
double Mix(double a, double b, double t) { return a + (b - a) * t; }
D3 Splat(double s) { return {s, s, s}; }
D3 Rgb(const D4& c) { return {c[0], c[1], c[2]}; }

// The library's guarded forms (its text passes through the safe-math rewrite).
D3 Normalize(D3 v) {
    const double length = std::sqrt(Dot(v, v));
    // A vector too short to have a direction becomes +z, the normal of a flat surface facing the
    // viewer.
    return length > 1e-20 ? v * (1.0 / length) : D3{0, 0, 1};
}
double Pow(double x, double y) { return std::pow(std::max(x, 1e-30), y); }
double SafeSqrt(double x) { return std::sqrt(std::max(x, 0.0)); }
double Smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double Luma(D3 c) { return Dot(c, {0.299, 0.587, 0.114}); }
D4 Over(const D4& top, const D4& under) {
    D4 out;
    // Both layers are premultiplied, and alpha follows the same rule as colour: 0.6 over 0.5 gives
    // 0.6 + 0.5 * 0.4 = 0.8.
    for (int k = 0; k < 4; ++k) out[k] = top[k] + under[k] * (1.0 - top[3]);
    return out;
}
// straight colour of a premultiplied one, or `otherwise` at alpha `guard` and below
D3 Straight(const D4& pm, double guard, D3 otherwise) { return pm[3] > guard ? Rgb(pm) * (1.0 / pm[3]) : otherwise; }


// ---------------------------------------------------------------- field access

D4 Field(const LibraryInputs& in, D2 p) { return in.maskField->Read({Clamp01(p.x), Clamp01(p.y)}); }
D2 BodyVel(const LibraryInputs& in, D2 p) {
    const D4 v = in.physField->Read({Clamp01(p.x), Clamp01(p.y)});
    return {v[0], v[1]};
}
D4 SrcPM(const LibraryInputs& in, D2 p) {
    // Clamping comes before scaling, so a coordinate past the picture stops at maxUV instead of
    // reading the texture beyond it.
    return in.input->Read({Clamp01(p.x) * in.maxUV.x, Clamp01(p.y) * in.maxUV.y});
}
// Gradient of the large blur in uv units.
D2 FieldGradB(const LibraryInputs& in, D2 p) {
    const D2 e = {1.5 * in.fieldTexel.x, 1.5 * in.fieldTexel.y};
    const double dx = Field(in, {p.x + e.x, p.y})[2] - Field(in, {p.x - e.x, p.y})[2];
    const double dy = Field(in, {p.x, p.y + e.y})[2] - Field(in, {p.x, p.y - e.y})[2];
    return {dx / (2 * e.x), dy / (2 * e.y)};
}

// The mask field around uv at twice the texel size: the centre and its four neighbours.
struct Neighbourhood {
    // Around fills these by position, so the order matters: x1 and y1 lie on the positive side, x0
    // and y0 on the negative.
    D4 centre, x1, x0, y1, y0;
};
Neighbourhood Around(const LibraryInputs& in, D2 uv) {
    const D2 e = {2 * in.fieldTexel.x, 2 * in.fieldTexel.y};
    return {Field(in, uv), Field(in, {uv.x + e.x, uv.y}), Field(in, {uv.x - e.x, uv.y}),
            Field(in, {uv.x, uv.y + e.y}), Field(in, {uv.x, uv.y - e.y})};
}
// Body gradient from the large and small blurs.
D2 BodyGradient(const Neighbourhood& f) {
    // These are raw differences across four texels, not divided by the distance, so the factors in
    // the callers' normals hold for this spacing. Changing the step in Around changes the apparent
    // depth.
    return {0.65 * (f.x1[2] - f.x0[2]) + 0.35 * (f.x1[1] - f.x0[1]),
            0.65 * (f.y1[2] - f.y0[2]) + 0.35 * (f.y1[1] - f.y0[1])};
}
// Luma gradient, inside the person only (mask 0.2 and above).
D2 LumaGradient(const Neighbourhood& f) {
    const double inside = f.centre[0] < 0.2 ? 0.0 : 1.0;
    return {(f.x1[3] - f.x0[3]) * inside, (f.y1[3] - f.y0[3]) * inside};
}

}  // namespace

// ---------------------------------------------------------------- noise

float ValueNoise(float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y);
    const float fx = Fract(x), fy = Fract(y);
    // The eased weights have zero slope at both ends, so neighbouring cells join without a visible
    // crease.
    const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
    const float a = Hash21(ix, iy), b = Hash21(ix + 1, iy), c = Hash21(ix, iy + 1), d = Hash21(ix + 1, iy + 1);
    const float bottom = a + (b - a) * ux, top = c + (d - c) * ux;
    return bottom + (top - bottom) * uy;
}

float Fbm2(float x, float y) {
    const float cosine = std::cos(0.5f), sine = std::sin(0.5f);
    float sum = 0, amplitude = 0.5f;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * ValueNoise(x, y);
        // p = rot2(0.5) p * 2.03 + 11.7: a turn by 0.5 radians counter-clockwise
        const float rx = cosine * x - sine * y, ry = sine * x + cosine * y;
        x = rx * 2.03f + 11.7f;
        y = ry * 2.03f + 11.7f;
        amplitude *= 0.5f;
    }
    // The amplitudes 0.5 + 0.25 + 0.125 + 0.0625 + 0.03125 add up to 0.96875; dividing by it makes
    // the result a weighted average of the octaves.
    return sum / 0.96875f;
}

// ---------------------------------------------------------------- studio 3D

D4 RimTube3(const LibraryInputs& in, D2 uv, double width, D3 c0, D3 c1, D3 hi, double gloss, double inset,
            double lumpy) {
    if (width <= 0.001) return {0, 0, 0, 0};
    const double hw = 0.05 + 0.14 * width;
    // The tube runs along the contour where the large blur equals cb. Width 0.6 and inset 0.35
    // give hw 0.134 and cb 0.57, so before the noise it spans blur values 0.436 to 0.704.
    const double cb = 0.5 + 0.2 * inset;
    // Scaling x by the aspect ratio keeps the lumps equally wide and high on screen.
    const float ppx = static_cast<float>(uv.x * (in.resolution.x / in.resolution.y)), ppy = static_cast<float>(uv.y);
    const float noiseX = 7.0f * ppx, noiseY = 7.0f * ppy + 0.1f * static_cast<float>(in.time);
    const double nz = ((in.fbm2 ? in.fbm2(noiseX, noiseY) : Fbm2(noiseX, noiseY)) - 0.5) * lumpy * 1.2;
    const double b = Field(in, uv)[2];
    // 1 on the contour, falling to 0 at a blur difference of hw; the noise swells or thins the
    // tube locally.
    const double w = 1.0 - std::fabs(b - cb) / hw + nz;
    if (w <= 0.0) return {0, 0, 0, 0};

    const D2 e = {1.5 * in.fieldTexel.x, 1.5 * in.fieldTexel.y};
    auto offContour = [&](D2 p) { return std::fabs(Field(in, p)[2] - cb); };
    // The distance from the contour grows on both sides of it, so its gradient tilts the normal
    // outwards on each side, which makes the band look round.
    const double wx = offContour({uv.x + e.x, uv.y}) - offContour({uv.x - e.x, uv.y});
    const double wy = offContour({uv.x, uv.y + e.y}) - offContour({uv.x, uv.y - e.y});
    const double prof = SafeSqrt(Clamp01(w));
    // The floor of 0.2 bounds the slope where the profile runs out to zero at the tube's edge.
    const double slope = 5.0 / (hw * std::max(prof, 0.2));
    const D3 n = Normalize({wx * slope + 0.6 * nz, wy * slope + 0.6 * nz, 1.0});

    const D3 ld = Normalize({-0.4, 0.6, 0.7});
    const double df = std::max(Dot(n, ld), 0.0);
    // reflect(-Ld, N).z = -Ld.z + 2 (N.Ld) N.z
    const double reflectedZ = -ld.z + 2.0 * Dot(n, ld) * n.z;
    const double sp = Pow(std::max(reflectedZ, 0.0), 20.0 + 60.0 * gloss);
    const double fr = (1.0 - n.z) * (1.0 - n.z);
    const D3 col = Mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * (sp * (0.4 + gloss)) + c1 * (fr * 0.35);
    // The outer 0.15 of the profile fades in, which softens the border; the colour is multiplied
    // by the same alpha to stay premultiplied.
    const double al = Smoothstep(0.0, 0.15, w);
    return {col.x * al, col.y * al, col.z * al, al};
}

D4 Make3DPM(const LibraryInputs& in, const D4& fx, D2 uv, double relief, double edge, double shadow) {
    // A dome that follows the body, with relief from the luma.
    const Neighbourhood f = Around(in, uv);
    const D2 gB = BodyGradient(f), gL = LumaGradient(f);
    // The blur rises towards the inside of the body, so the negated gradient leans the normal
    // outwards like a dome. Relief 0 leaves it facing the viewer.
    const D3 n = Normalize({-(7.5 * gB.x + 2.2 * gL.x) * relief, -(7.5 * gB.y + 2.2 * gL.y) * relief, 1.0});

    const D3 c = Straight(fx, 1e-4, Splat(0));
    const double cm = std::max({c.x, c.y, c.z});
    // Scales the brightest channel to 1, so (0.5, 0.25, 0.1) becomes (1, 0.5, 0.2); near black
    // there is no usable hue and white stands in.
    const D3 hueC = cm > 1e-3 ? c * (1.0 / cm) : Splat(1);

    const D2 bodyVel = BodyVel(in, uv);
    const D2 bv = {1.6 * bodyVel.x, 1.6 * bodyVel.y};
    // The key light swings against the body's motion, by 0.8 of the velocity before normalising.
    const D3 key = Normalize({-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62});
    const D3 rimLight = Normalize({0.75, 0.25, -0.35});
    const D3 fill = Normalize({0.5, -0.3, 0.8});

    const double dk = std::max(Dot(n, key), 0.0);
    const double df = std::max(Dot(n, fill), 0.0);
    // Wrapped lighting: the term reaches zero only at a cosine of -0.55, so this light from behind
    // still catches surfaces turned partly away.
    const double wrapR = Clamp01((Dot(n, rimLight) + 0.55) / 1.55);
    const double fres = Pow(1.0 - std::max(n.z, 0.0), 2.5);
    const D3 halfway = Normalize(key + D3{0, 0, 1});
    const double nh = std::max(Dot(n, halfway), 0.0);
    const double coat = Pow(nh, 110.0), broad = Pow(nh, 14.0);
    const double ao = Mix(0.55, 1.0, Smoothstep(0.45, 0.92, f.centre[2]));

    D3 lit = c * (D3{1.0, 0.96, 0.9} * dk + D3{0.75, 0.85, 1.0} * (0.28 * df) + 0.4) * ao +
             D3{1.0, 0.97, 0.92} * (0.95 * coat + 0.18 * broad) +
             Mix(D3{0.65, 0.8, 1.0}, hueC, 0.65) * (fres * wrapR * 0.9);
    // The exponential curve rolls highlights off below 1: a lit value of 1 becomes about 0.82.
    lit = {1.0 - std::exp(-1.7 * lit.x), 1.0 - std::exp(-1.7 * lit.y), 1.0 - std::exp(-1.7 * lit.z)};
    // A factor above 1 moves the colour away from its own grey, which raises saturation.
    lit = Mix(Splat(Luma(lit)), lit, 1.18);
    // Multiplying by the effect's alpha restores premultiplied form, so a fully transparent effect
    // gets no relit colour.
    const D3 relit = Mix(c, lit, Clamp01(1.1 * relief)) * fx[3];
    const D4 r = {relit.x, relit.y, relit.z, fx[3]};

    // The rim, tinted by the effect or, where it is thin, by the input a little inside.
    const D2 g = FieldGradB(in, uv);
    const double gLength = std::hypot(g.x, g.y);
    // Steps 0.015 in uv up the blur gradient, into the body; where the field is flat there is no
    // direction and the sample stays at uv.
    const D2 inw = gLength > 1e-3 ? D2{g.x / gLength * 0.015, g.y / gLength * 0.015} : D2{0, 0};
    const D4 s4 = SrcPM(in, {uv.x + inw.x, uv.y + inw.y});
    const D3 tint = fx[3] > 0.25 ? c : Straight(s4, 1e-3, Splat(0.6));
    const D4 rim = RimTube3(in, uv, edge, tint * 0.3, tint * 1.15 + 0.05, Splat(1), 0.9, 0.35, 0.55);
    const D4 res = Over(rim, r);

    // The blur is read up and to the left, so the shadow falls down and to the right, away from
    // the key light's resting side. The first term is the wide cast shadow, the second a tight one
    // close to the body.
    const double sh = 0.55 * Smoothstep(0.05, 0.55, Field(in, {uv.x - 0.02, uv.y + 0.032})[2]) +
                      0.35 * Smoothstep(0.3, 0.6, Field(in, {uv.x - 0.004, uv.y + 0.006})[2]);
    // The shadow is black, so it adds alpha but no colour, and nothing at all where the result is
    // already opaque.
    return Over(res, {0, 0, 0, std::clamp(sh * shadow, 0.0, 0.9) * (1.0 - res[3])});
}

D4 Studio3DStage(const LibraryInputs& in, const D4& fx, D2 uv, double studio3D) {
    // Written as a negated comparison so that a NaN amount also returns the effect unchanged.
    if (!(studio3D > 0.001)) return fx;
    return Make3DPM(in, fx, uv, 0.9 * studio3D, 0.6 * studio3D, 0.7 * studio3D);
}

// ---------------------------------------------------------------- relief lighting

D3 Vol3D(const LibraryInputs& in, D3 col, D2 uv, double amt) {
    if (amt <= 0.001) return col;
    const Neighbourhood f = Around(in, uv);
    const D2 gB = BodyGradient(f), gL = LumaGradient(f);
    const D2 gM = {f.x1[0] - f.x0[0], f.y1[0] - f.y0[0]};
    const D3 n = Normalize({-(7.0 * gB.x + 1.2 * gM.x + 1.8 * gL.x), -(7.0 * gB.y + 1.2 * gM.y + 1.8 * gL.y), 1.0});

    const D3 ld = Normalize({-0.45, 0.55, 0.7});
    const D3 h = Normalize(ld + D3{0, 0, 1});
    // flatD and flatS are the diffuse and highlight values of a normal facing the viewer. Dividing
    // by one and subtracting the other leaves flat areas neutral: dif is 1 and spc 0.
    const double flatD = 0.3 + ld.z;
    const double flatS = Pow(h.z, 40.0);
    const double dif = (0.3 + Clamp01(Dot(n, ld))) / flatD;
    const double rim = Pow(1.0 - Clamp01(n.z), 1.6);
    const double spc = std::max(Pow(Clamp01(Dot(n, h)), 40.0) - flatS, 0.0);
    // The smoothstep is already full at 0.6, so the branch above 0.98 agrees with the formula
    // there and simply yields 1 directly.
    const double ao = f.centre[2] > 0.98 ? 1.0 : 0.55 + 0.45 * Smoothstep(0.0, 0.6, f.centre[2]);

    const D3 lit = col * (dif * ao) + (col * 0.6 + 0.4) * (rim * 0.7) + 0.55 * spc;
    // Half the small blur lets the lighting reach slightly past the mask. With mask 0 and small
    // blur 0.27 the sum is 0.135, midway between 0.02 and 0.25, so half of amt applies.
    return Mix(col, lit, amt * Smoothstep(0.02, 0.25, f.centre[0] + 0.5 * f.centre[1]));
}

D4 Vol3DPM(const LibraryInputs& in, const D4& pm, D2 uv, double amt) {
    // Lighting needs straight colour, so alpha is divided out first and multiplied back
    // afterwards; alpha itself passes through unchanged.
    const D3 c = Vol3D(in, Straight(pm, 1e-4, Splat(0)), uv, amt) * pm[3];
    return {c.x, c.y, c.z, pm[3]};
}

}  // namespace vyrtest
