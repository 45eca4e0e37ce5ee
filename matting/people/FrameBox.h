// A box in frame coordinates (0..1 over the picture, origin bottom-left, y up), and what the
// candidate finder asks of boxes.
#pragma once

#include <algorithm>

namespace matting {

struct FrameBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    float Area() const { return std::max(Width(), 0.0f) * std::max(Height(), 0.0f); }
    float CentreX() const { return 0.5f * (x0 + x1); }
    float CentreY() const { return 0.5f * (y0 + y1); }
    FrameBox Moved(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    bool Contains(const FrameBox& inner) const {
        return inner.x0 >= x0 && inner.y0 >= y0 && inner.x1 <= x1 && inner.y1 <= y1;
    }
};

inline float IntersectionArea(const FrameBox& a, const FrameBox& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

// The share of `part` that lies inside `whole`.
inline float ShareInside(const FrameBox& part, const FrameBox& whole) {
    const float area = part.Area();
    return area > 0.0f ? IntersectionArea(part, whole) / area : 0.0f;
}

inline FrameBox Union(const FrameBox& a, const FrameBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace matting
