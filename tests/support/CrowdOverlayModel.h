// The crowd effect's look worked out on the processor for tests: where each placed person's
// face box, object boxes, label tags and skeleton fall, the premultiplied overlay layer they
// make at a point, and the pastel shade of a body for a given height slope. Tests compare
// rendered frames with these values; a pixel whose value hangs on a hard threshold that float
// rounding could tip either way is flagged so that the comparison can leave it out.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "PlacedCrowd.h"
#include "ShaderHashes.h"

namespace vyrtest::crowd {

using Vec2 = std::array<float, 2>;
using Rgba = std::array<float, 4>;  // premultiplied unless said otherwise

constexpr std::array<float, 3> kFaceColour{0.25f, 0.9f, 1.0f};
constexpr std::array<float, 3> kObjectColour{1.0f, 0.45f, 0.85f};
constexpr std::array<float, 3> kTagTextColour{0.05f, 0.05f, 0.05f};

struct OverlayControls {
    float boxes = 1.0f;
    float objectBoxes = 0.8f;
    float skeleton = 0.25f;
    float labels = 1.0f;
};

inline float SmoothStep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Box {
    Vec2 centre, half;
    bool shown;
    std::array<float, 3> colour;
};

// One placed person's overlays in aspect space (x times width / height, y up, the picture one
// unit high).
struct PersonLayout {
    bool drawn = false;  // false for people under 4 % of the picture high
    std::array<Box, 3> boxes{};  // face, object near the feet, object at mid height
    bool skeleton = false;
    std::vector<std::array<Vec2, 2>> bones;
};

// `hashNudge` is added to the id's three layout numbers: the GPU works the hash out through
// products near a thousand, where single precision keeps only about 1e-4, so a test brackets
// the GPU's layout between nudges of that size either way.
inline PersonLayout Layout(const PlacedPerson& person, const OverlayControls& controls, float aspect,
                           float hashNudge = 0.0f) {
    PersonLayout layout;
    const Vec2 lo{person.box[0] * aspect, person.box[1]}, hi{person.box[2] * aspect, person.box[3]};
    const Vec2 sz{hi[0] - lo[0], hi[1] - lo[1]};
    if (sz[1] < 0.04f) return layout;
    layout.drawn = true;
    auto h = Hash32(person.id, 2.0f);
    for (float& v : h) v += hashNudge;
    const float faceHalf = std::clamp(0.16f * sz[0], 0.05f * sz[1], 0.12f * sz[1]);
    const Vec2 fh{faceHalf, 1.15f * faceHalf};
    const Vec2 fc{lo[0] + sz[0] * (0.5f + 0.15f * (h[0] - 0.5f)), hi[1] - 1.25f * fh[1]};
    layout.boxes[0] = {fc, fh, controls.boxes >= 0.5f, kFaceColour};
    // Object box b is offered to the ids whose fract(7 h.x + 0.31 b) reaches 0.35 + 0.3 b.
    const auto offered = [&](int b) { return Fract(7.0f * h[0] + 0.31f * b) >= 0.35f + 0.3f * b; };
    layout.boxes[1] = {{lo[0] + sz[0] * (0.3f + 0.4f * h[1]), lo[1] + 0.04f * sz[1]},
                       {0.05f * sz[1], 0.035f * sz[1]},
                       offered(1) && controls.objectBoxes >= 0.5f,
                       kObjectColour};
    layout.boxes[2] = {{lo[0] + sz[0] * (0.15f + 0.7f * h[2]), lo[1] + 0.45f * sz[1]},
                       {0.06f * sz[1], 0.07f * sz[1]},
                       offered(2) && controls.objectBoxes >= 0.5f,
                       kObjectColour};

    layout.skeleton = controls.skeleton > 0.0f && h[2] < controls.skeleton;
    if (layout.skeleton) {
        const float cx = lo[0] + 0.5f * sz[0];
        const Vec2 head{fc[0], fc[1] - 1.2f * fh[1]};
        const Vec2 neck{cx, hi[1] - 0.2f * sz[1]};
        const Vec2 hip{cx, lo[1] + 0.5f * sz[1]};
        const Vec2 shL{neck[0] - 0.22f * sz[0], neck[1] - 0.02f * sz[1]};
        const Vec2 shR{neck[0] + 0.22f * sz[0], neck[1] - 0.02f * sz[1]};
        const Vec2 haL{lo[0] + 0.1f * sz[0], lo[1] + sz[1] * (0.45f + 0.1f * h[1])};
        const Vec2 haR{hi[0] - 0.1f * sz[0], lo[1] + sz[1] * (0.5f - 0.1f * h[0])};
        const Vec2 elL{(shL[0] + haL[0]) * 0.5f - 0.06f * sz[0], (shL[1] + haL[1]) * 0.5f};
        const Vec2 elR{(shR[0] + haR[0]) * 0.5f + 0.06f * sz[0], (shR[1] + haR[1]) * 0.5f};
        const Vec2 hpL{hip[0] - 0.12f * sz[0], hip[1]};
        const Vec2 hpR{hip[0] + 0.12f * sz[0], hip[1]};
        const Vec2 knL{cx - 0.15f * sz[0], lo[1] + 0.25f * sz[1]};
        const Vec2 knR{cx + 0.15f * sz[0], lo[1] + 0.26f * sz[1]};
        const Vec2 ftL{cx - 0.18f * sz[0], lo[1] + 0.03f * sz[1]};
        const Vec2 ftR{cx + 0.18f * sz[0], lo[1] + 0.03f * sz[1]};
        layout.bones = {{head, neck}, {neck, hip}, {shL, shR}, {shL, elL}, {elL, haL}, {shR, elR},
                        {elR, haR},   {hpL, hpR},  {hpL, knL}, {knL, ftL}, {hpR, knR}, {knR, ftR}};
    }
    return layout;
}

inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa{p[0] - a[0], p[1] - a[1]}, ba{b[0] - a[0], b[1] - a[1]};
    const float t = std::clamp((pa[0] * ba[0] + pa[1] * ba[1]) / std::max(ba[0] * ba[0] + ba[1] * ba[1], 1e-8f), 0.0f, 1.0f);
    return std::hypot(pa[0] - ba[0] * t, pa[1] - ba[1] * t);
}

// What lies on top at a point, for reports.
enum class Kind { Body, RealPicture, FaceOutline, ObjectOutline, Tag, Bone };
inline const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Body: return "shaded body";
        case Kind::RealPicture: return "real picture inside a box";
        case Kind::FaceOutline: return "face box outline";
        case Kind::ObjectOutline: return "object box outline";
        case Kind::Tag: return "label tag";
        case Kind::Bone: return "skeleton bone";
    }
    return "?";
}

struct OverlaySample {
    Rgba lines{};  // the premultiplied overlay layer
    bool showReal = false;
    bool ambiguous = false;  // a hard threshold lies within rounding of this point
    Kind top = Kind::Body;
};

// The overlay layer at point p (aspect space) for one pixel `px` high, people in upload order.
inline OverlaySample OverlayAt(const std::vector<PersonLayout>& layouts, const OverlayControls& controls, Vec2 p,
                               float px) {
    // Rounding of a point's position on the GPU is far below this; a threshold this close is
    // left undecided.
    constexpr float kNear = 1e-4f;
    OverlaySample sample;
    float topAlpha = 0.0f;
    const auto lay = [&](std::array<float, 3> colour, float alpha, Kind kind) {
        alpha = std::clamp(alpha, 0.0f, 1.0f);
        const float under = 1.0f - sample.lines[3];
        for (int k = 0; k < 3; ++k) sample.lines[k] += std::clamp(colour[k], 0.0f, 1.0f) * alpha * under;
        sample.lines[3] += alpha * under;
        if (alpha * under > topAlpha) {
            topAlpha = alpha * under;
            sample.top = kind;
        }
    };
    const auto near = [&](float value, float threshold) { return std::fabs(value - threshold) < kNear; };
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const PersonLayout& layout = layouts[i];
        if (!layout.drawn) continue;
        for (int b = 0; b < 3; ++b) {
            const Box& box = layout.boxes[b];
            if (!box.shown) continue;
            const float dx = std::fabs(p[0] - box.centre[0]) - box.half[0];
            const float dy = std::fabs(p[1] - box.centre[1]) - box.half[1];
            const float outside = std::max(dx, dy);
            if (outside < 0.0f) sample.showReal = true;
            sample.ambiguous |= near(outside, 0.0f);
            lay(box.colour, 1.0f - SmoothStep(0.0f, 1.3f * px, std::fabs(outside)),
                b == 0 ? Kind::FaceOutline : Kind::ObjectOutline);

            const Vec2 tg{p[0] - (box.centre[0] - box.half[0]), p[1] - (box.centre[1] + box.half[1])};
            if (controls.labels <= 0.5f) continue;
            sample.ambiguous |= near(tg[0], 0.0f) || near(tg[0], 0.9f * box.half[0]) || near(tg[1], 0.0f) ||
                                near(tg[1], 0.012f);
            if (!(tg[0] > 0.0f && tg[0] < 0.9f * box.half[0] && tg[1] > 0.0f && tg[1] < 0.012f)) continue;
            const Vec2 cell{tg[0] / (2.0f * px), tg[1] / (2.0f * px)};
            const float hash = Hash21(std::floor(cell[0]) + float(i), std::floor(cell[1]) + float(i));
            sample.ambiguous |= near(cell[0], std::round(cell[0])) || near(cell[1], std::round(cell[1])) ||
                                std::fabs(hash - 0.5f) < 5e-3f || near(tg[1], 0.003f) || near(tg[1], 0.009f) ||
                                near(tg[0], 0.004f);
            const bool text = hash >= 0.5f && tg[1] >= 0.003f && tg[1] <= 0.009f && tg[0] >= 0.004f;
            lay(text ? kTagTextColour : box.colour, 1.0f, Kind::Tag);
        }
        if (layout.skeleton) {
            float distance = 1e9f;
            for (const auto& bone : layout.bones) distance = std::min(distance, SegmentDistance(p, bone[0], bone[1]));
            lay({1.0f, 1.0f, 1.0f}, (1.0f - SmoothStep(0.6f * px, 1.8f * px, distance)) * 0.9f, Kind::Bone);
        }
    }
    if (topAlpha < 0.5f) sample.top = sample.showReal ? Kind::RealPicture : Kind::Body;
    return sample;
}

// The pastel body colour for a height slope (hx, hy) before the luma factor: the normal
// (-6 hx, -6 hy, 1) mapped to a colour, 15 % towards grey, darkened and lifted, plus the
// specular highlight of a light from (0.4, 0.6, 1) raised to the 24th power times Shine / 2.
inline std::array<float, 3> NormalShade(float hx, float hy, float shine) {
    const float length = std::sqrt(36.0f * hx * hx + 36.0f * hy * hy + 1.0f);
    const std::array<float, 3> n{-6.0f * hx / length, -6.0f * hy / length, 1.0f / length};
    std::array<float, 3> c{n[0] * 0.5f + 0.5f, n[1] * 0.5f + 0.5f, n[2] * 0.5f + 0.5f};
    c = {c[0] + 0.1f, c[1] * 0.95f, c[2] * 0.8f + 0.15f};
    const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    const float lightLength = std::sqrt(0.16f + 0.36f + 1.0f);
    const std::array<float, 3> l{0.4f / lightLength, 0.6f / lightLength, 1.0f / lightLength};
    // reflect(-l, n).z = -l.z + 2 (n . l) n.z
    const float reflectedZ = -l[2] + 2.0f * (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) * n[2];
    const float specular = std::pow(std::max(reflectedZ, 0.0f), 24.0f);
    std::array<float, 3> shade;
    for (int k = 0; k < 3; ++k)
        shade[k] = std::clamp((grey + (c[k] - grey) * 0.85f) * 0.9f + 0.12f + specular * shine * 0.5f, 0.0f, 1.0f);
    return shade;
}

}  // namespace vyrtest::crowd
