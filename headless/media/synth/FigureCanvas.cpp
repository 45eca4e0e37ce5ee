/*
 * Draws people made of capsules into a float RGBA frame and reports the box each one shows in.
 * draw() paints a person's capsules in order into a layer of their own, then lays that layer over
 * the frame, so later people cover earlier ones. The box is taken from the layer's alpha, not the
 * frame's, and is therefore not cut down by people drawn in front afterwards. Colours in both
 * buffers are premultiplied by alpha, which lets one formula blend all four channels.
 */
#include "headless/media/synth/FigureCanvas.h"

#include "headless/media/synth/SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdgeSoftness = 1.5;  // pixels over which a capsule's edge fades
// Half a step of 8-bit alpha: below this a pixel rounds to 0 and does not count towards the box.
constexpr float kVisibleAlpha = 0.5f / 255.0f;

double distanceToSegment(double px, double py, const Capsule& capsule) {
    const double dx = capsule.bx - capsule.ax, dy = capsule.by - capsule.ay;
    const double lengthSquared = dx * dx + dy * dy;
    // The nearest point of the segment, as a fraction of the way from a to b; clamping gives the
    // round ends. From (0,0) to (10,0), the point (13,4) has t = 1.3, clamped to 1, and a distance
    // of 5. A segment of no length is a disc round a.
    double t = lengthSquared > 0.0 ? ((px - capsule.ax) * dx + (py - capsule.ay) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (capsule.ax + t * dx), ey = py - (capsule.ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The cloth's pattern as a brightness factor, in body heights relative to the feet.
double patternFactor(const Look& look, double u, double v) {
    const double period = look.patternPeriod;
    switch (look.pattern) {
        // Varies between 0.78 and 1 with height, which makes the stripes horizontal.
        case Pattern::Stripes: return 0.78 + 0.22 * (0.5 + 0.5 * std::sin(2.0 * kPi * v / period));
        case Pattern::Checks: {
            // Neighbouring cells differ in parity. floor, unlike a plain cast, keeps the cells on
            // either side of 0 apart: -0.2 falls in cell -1 and 0.2 in cell 0.
            const auto cell = std::int64_t(std::floor(u / period)) + std::int64_t(std::floor(v / period));
            return (cell & 1) ? 0.82 : 1.0;
        }
        case Pattern::Speckles:
            // The hash depends on the cell and the salt, not on the frame, so speckles stay fixed
            // to the person instead of flickering.
            return 0.8 + 0.2 * hashToUnit(std::int64_t(std::floor(u / (period * 0.3))),
                                          std::int64_t(std::floor(v / (period * 0.3))), look.salt);
        case Pattern::Plain: break;
    }
    return 1.0;
}

// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    // Also true for an inverted rectangle, whose width or height would be negative; test this
    // before using them as sizes.
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels the person's capsules reach, soft edges included, clipped to the frame.
PixelRect reachOf(const PersonPose& person, std::uint32_t frameWidth, std::uint32_t frameHeight) {
    // Needs at least one capsule: these starting values do not fit an int, and draw() returns
    // early for a person without any.
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (const auto& capsule : person.capsules) {
        const double reach = capsule.radius + kEdgeSoftness;
        left = std::min({left, capsule.ax - reach, capsule.bx - reach});
        right = std::max({right, capsule.ax + reach, capsule.bx + reach});
        top = std::min({top, capsule.ay - reach, capsule.by - reach});
        bottom = std::max({bottom, capsule.ay + reach, capsule.by + reach});
    }
    PixelRect rect;
    rect.x0 = std::max(0, int(std::floor(left)));
    rect.y0 = std::max(0, int(std::floor(top)));
    // One past the last column reached. A person wholly left of the frame gets x1 below x0 = 0,
    // which empty() reports.
    rect.x1 = std::min(int(frameWidth), int(std::ceil(right)) + 1);
    rect.y1 = std::min(int(frameHeight), int(std::ceil(bottom)) + 1);
    return rect;
}

// Paints one capsule over the person's layer, which covers `area` of the frame: soft at the
// edge, shaded towards it as if round, in the cloth's pattern.
void paintCapsule(const Capsule& capsule, const PersonPose& person, const PixelRect& area, std::vector<float>& layer) {
    const double reach = capsule.radius + kEdgeSoftness;
    // Clipping to the area also keeps the layer index below in bounds.
    const int cx0 = std::max(area.x0, int(std::floor(std::min(capsule.ax, capsule.bx) - reach)));
    const int cx1 = std::min(area.x1, int(std::ceil(std::max(capsule.ax, capsule.bx) + reach)) + 1);
    const int cy0 = std::max(area.y0, int(std::floor(std::min(capsule.ay, capsule.by) - reach)));
    const int cy1 = std::min(area.y1, int(std::ceil(std::max(capsule.ay, capsule.by) + reach)) + 1);
    for (int y = cy0; y < cy1; ++y) {
        for (int x = cx0; x < cx1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double distance = distanceToSegment(px, py, capsule);
            // Half covered exactly at the radius, fading over 0.75 pixels to either side: for
            // radius 5, coverage is 1 at distance 4.25, 0.5 at 5 and 0 at 5.75.
            const double coverage = std::clamp((capsule.radius - distance) / kEdgeSoftness + 0.5, 0.0, 1.0);
            if (coverage <= 0.0) continue;
            const double roundness = std::min(1.0, distance / capsule.radius);
            // Brightness falls from 1 on the axis to 0.7 at the radius. The pattern is looked up
            // relative to the person's feet and scale, so it moves and grows with them.
            const double light = (1.0 - 0.3 * roundness * roundness) *
                                 patternFactor(capsule.look, (px - person.x) / person.scale,
                                               (person.groundY - py) / person.scale);
            float* pixel = &layer[(std::size_t(y - area.y0) * area.width() + (x - area.x0)) * 4];
            const double keep = 1.0 - coverage;
            // Colour is stored times coverage, over what earlier capsules left. In alpha, 0.5 over
            // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            pixel[0] = float(capsule.look.colour.red * light * coverage + pixel[0] * keep);
            pixel[1] = float(capsule.look.colour.green * light * coverage + pixel[1] * keep);
            pixel[2] = float(capsule.look.colour.blue * light * coverage + pixel[2] * keep);
            pixel[3] = float(coverage + pixel[3] * keep);
        }
    }
}

// Lays the layer, which covers `area`, over the frame's pixels. Returns the pixels where the
// person shows (empty when they do not).
PixelRect layOver(const std::vector<float>& layer, const PixelRect& area, std::vector<float>& pixels,
                  std::uint32_t frameWidth) {
    // Starts inverted, so the first visible pixel sets all four sides, and with none it stays
    // empty.
    PixelRect shown{area.x1, area.y1, 0, 0};  // grows round each pixel that shows
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const float* source = &layer[(std::size_t(y - area.y0) * area.width() + (x - area.x0)) * 4];
            if (source[3] <= 0.0f) continue;
            float* target = &pixels[(std::size_t(y) * frameWidth + x) * 4];
            const float keep = 1.0f - source[3];
            for (int c = 0; c < 4; ++c) target[c] = source[c] + target[c] * keep;
            // Fainter pixels are still blended above but do not widen the box.
            if (source[3] >= kVisibleAlpha) {
                shown.x0 = std::min(shown.x0, x);
                shown.x1 = std::max(shown.x1, x + 1);
                shown.y0 = std::min(shown.y0, y);
                shown.y1 = std::max(shown.y1, y + 1);
            }
        }
    }
    return shown;
}

}  // namespace

FigureCanvas::FigureCanvas(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t(width) * height * 4, 0.0f) {}

void FigureCanvas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0.0f);
}

// False when nothing of the person shows in the frame, and box is then left untouched. People must
// be drawn from back to front.
bool FigureCanvas::draw(const PersonPose& person, PersonBox& box) {
    if (person.capsules.empty()) return false;
    // The layer covers the person's capsules, clipped to the frame.
    const PixelRect area = reachOf(person, width_, height_);
    if (area.empty()) return false;
    // Sized to this person's area and zeroed, so nothing of the previous person remains.
    layer_.assign(std::size_t(area.width()) * area.height() * 4, 0.0f);
    for (const auto& capsule : person.capsules) paintCapsule(capsule, person, area, layer_);

    const PixelRect shown = layOver(layer_, area, pixels_, width_);
    if (shown.empty()) return false;
    box.person = person.id;
    box.x = std::uint32_t(shown.x0);
    box.y = std::uint32_t(shown.y0);
    box.width = std::uint32_t(shown.width());
    box.height = std::uint32_t(shown.height());
    return true;
}

}  // namespace ffglhost::synth
