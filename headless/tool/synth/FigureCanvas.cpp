/*
 * Paints posed people as soft-edged capsules into a float RGBA picture with premultiplied colour,
 * and measures the box each one fills. A person is built up in a scratch layer, later capsules
 * over earlier ones, and the finished layer is then blended over the picture. The order of draw()
 * calls is therefore the depth order, farthest first, and the box comes from the person's own
 * pixels even where someone drawn later hides them. People pile up in the picture until clear()
 * empties it for the next frame.
 */
#include "FigureCanvas.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdgeSoftness = 1.5;  // pixels over which a capsule's edge fades
// Half of one 8-bit step: a lower alpha rounds to 0 in an 8-bit picture, so such pixels do not
// widen the box.
constexpr float kVisibleAlpha = 0.5f / 255.0f;

// Projects the point on the segment and clamps to its ends, which gives the capsule its round
// caps. For (0,0)-(10,0) and the point (13,4), t is 1.3, clamped to 1, and the distance is 5.
// Equal ends give t = 0, so the capsule becomes a disc.
double distanceToSegment(double px, double py, const Capsule& capsule) {
    const double dx = capsule.bx - capsule.ax, dy = capsule.by - capsule.ay;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0.0 ? ((px - capsule.ax) * dx + (py - capsule.ay) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (capsule.ax + t * dx), ey = py - (capsule.ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The cloth's pattern as a brightness factor, in body heights relative to the feet.
double patternFactor(const Look& look, double u, double v) {
    const double period = look.patternPeriod;
    switch (look.pattern) {
        case Pattern::Stripes: return 0.78 + 0.22 * (0.5 + 0.5 * std::sin(2.0 * kPi * v / period));
        case Pattern::Checks: {
            // Rounding down, not towards zero, keeps the squares even across the body's centre
            // line: with a period of 0.05, u = -0.01 is in column -1 and u = 0.01 in column 0.
            const auto cell = std::int64_t(std::floor(u / period)) + std::int64_t(std::floor(v / period));
            return (cell & 1) ? 0.82 : 1.0;
        }
        case Pattern::Speckles:
            return 0.8 + 0.2 * hashToUnit(std::int64_t(std::floor(u / (period * 0.3))),
                                          std::int64_t(std::floor(v / (period * 0.3))), look.salt);
        case Pattern::Plain: break;
    }
    return 1.0;
}

}  // namespace

FigureCanvas::FigureCanvas(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t(width) * height * 4, 0.0f) {}

void FigureCanvas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0.0f);
}

// Returns false and leaves the box unwritten if no pixel of the person inside the frame reaches
// the visible alpha.
bool FigureCanvas::draw(const PersonPose& person, PersonBox& box) {
    if (person.capsules.empty()) return false;
    // The layer covers the person's capsules, clipped to the frame.
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (const auto& capsule : person.capsules) {
        const double reach = capsule.radius + kEdgeSoftness;
        left = std::min({left, capsule.ax - reach, capsule.bx - reach});
        right = std::max({right, capsule.ax + reach, capsule.bx + reach});
        top = std::min({top, capsule.ay - reach, capsule.by - reach});
        bottom = std::max({bottom, capsule.ay + reach, capsule.by + reach});
    }
    const int x0 = std::max(0, int(std::floor(left))), y0 = std::max(0, int(std::floor(top)));
    const int x1 = std::min(int(width_), int(std::ceil(right)) + 1), y1 = std::min(int(height_), int(std::ceil(bottom)) + 1);
    if (x0 >= x1 || y0 >= y1) return false;
    const int layerWidth = x1 - x0, layerHeight = y1 - y0;
    layer_.assign(std::size_t(layerWidth) * layerHeight * 4, 0.0f);

    for (const auto& capsule : person.capsules) {
        const double reach = capsule.radius + kEdgeSoftness;
        // Clipped to the layer, not just to the frame, so the index into layer_ stays in range.
        const int cx0 = std::max(x0, int(std::floor(std::min(capsule.ax, capsule.bx) - reach)));
        const int cx1 = std::min(x1, int(std::ceil(std::max(capsule.ax, capsule.bx) + reach)) + 1);
        const int cy0 = std::max(y0, int(std::floor(std::min(capsule.ay, capsule.by) - reach)));
        const int cy1 = std::min(y1, int(std::ceil(std::max(capsule.ay, capsule.by) + reach)) + 1);
        for (int y = cy0; y < cy1; ++y) {
            for (int x = cx0; x < cx1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double distance = distanceToSegment(px, py, capsule);
                // The fade is centred on the outline: with radius 4, coverage is 1 up to distance
                // 3.25, 0.5 at 4 and 0 from 4.75.
                const double coverage = std::clamp((capsule.radius - distance) / kEdgeSoftness + 0.5, 0.0, 1.0);
                if (coverage <= 0.0) continue;
                // Shades from full light on the axis to 0.7 at the rim. The radius must be above
                // zero; PeopleScene keeps it at 0.6 or more.
                const double roundness = std::min(1.0, distance / capsule.radius);
                const double light = (1.0 - 0.3 * roundness * roundness) *
                                     patternFactor(capsule.look, (px - person.x) / person.scale,
                                                   (person.groundY - py) / person.scale);
                float* pixel = &layer_[(std::size_t(y - y0) * layerWidth + (x - x0)) * 4];
                const double keep = 1.0 - coverage;
                pixel[0] = float(capsule.look.colour.red * light * coverage + pixel[0] * keep);
                pixel[1] = float(capsule.look.colour.green * light * coverage + pixel[1] * keep);
                pixel[2] = float(capsule.look.colour.blue * light * coverage + pixel[2] * keep);
                pixel[3] = float(coverage + pixel[3] * keep);
            }
        }
    }

    // Starts inside out, so the first visible pixel sets all four sides and a right side still at
    // -1 means there was none.
    int boxLeft = x1, boxTop = y1, boxRight = -1, boxBottom = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float* source = &layer_[(std::size_t(y - y0) * layerWidth + (x - x0)) * 4];
            if (source[3] <= 0.0f) continue;
            float* target = &pixels_[(std::size_t(y) * width_ + x) * 4];
            const float keep = 1.0f - source[3];
            for (int c = 0; c < 4; ++c) target[c] = source[c] + target[c] * keep;
            if (source[3] >= kVisibleAlpha) {
                boxLeft = std::min(boxLeft, x);
                boxRight = std::max(boxRight, x);
                boxTop = std::min(boxTop, y);
                boxBottom = std::max(boxBottom, y);
            }
        }
    }
    if (boxRight < 0) return false;
    box.person = person.id;
    box.x = std::uint32_t(boxLeft);
    box.y = std::uint32_t(boxTop);
    box.width = std::uint32_t(boxRight - boxLeft + 1);
    box.height = std::uint32_t(boxBottom - boxTop + 1);
    return true;
}

}  // namespace ffglhost::synth
