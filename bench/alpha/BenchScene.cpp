/*
 * Draws walking figures over a fixed ground and scores a matte against them. The ground is painted
 * once at construction; each Draw copies it, then paints the figures and writes their numbers into
 * a mask in the same pass, so picture and mask agree pixel for pixel. Coverage later compares that
 * mask with the alpha of an output of the same size and row order. A frame depends only on its
 * number, so frames can be drawn in any order and repeated exactly.
 */
#include "BenchScene.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace alphabench {

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

// What part of a figure the point (u, v) is, in units of the figure's height from its feet's
// centre (v up): 0 none, 1 head, 2 body, 3 legs.
int FigurePart(float u, float v) {
    if (v < 0.0f || v > 1.0f) return 0;
    const float headV = v - 0.9f;
    // The order of the tests settles overlaps. The head is a circle from v 0.8 to 1.0 and wins
    // over the body's top; the body wins over the legs between 0.45 and 0.5. Each leg runs from
    // 0.01 to 0.1 off the centre line, leaving a gap between them.
    if (u * u + headV * headV < 0.1f * 0.1f) return 1;
    const float bodyU = u / 0.14f, bodyV = (v - 0.63f) / 0.2f;
    if (v >= 0.45f && bodyU * bodyU + bodyV * bodyV < 1.0f) return 2;
    if (v < 0.5f && (std::fabs(u - 0.055f) < 0.045f || std::fabs(u + 0.055f) < 0.045f)) return 3;
    return 0;
}

Colour PartColour(int part, int shade) {
    static const Colour clothes[] = {{170, 40, 40}, {40, 70, 150}, {200, 190, 60}, {60, 130, 70},
                                     {120, 60, 140}, {230, 230, 225}, {30, 30, 35}, {200, 110, 40}};
    if (part == 1) return {215, 170, 140};
    // Shades wrap round, so 8 gives the colour of 0; a negative shade would index outside the
    // table.
    if (part == 2) return clothes[shade % 8];
    return {45, 45, 60};
}

}  // namespace

Scene::Scene(std::uint32_t width, std::uint32_t height, std::vector<Figure> figures)
    : width(width), height(height), figures(std::move(figures)), ground(static_cast<std::size_t>(width) * height * 4) {
    // Paving: tiles that shrink towards the top, with a lighter kerb band across the middle.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &ground[(static_cast<std::size_t>(y) * width + x) * 4];
            // Integer arithmetic: with 720 rows the tile is 64 pixels at the bottom row and 24 at
            // the top one. It never falls below 24, so the divisions by it hold.
            const std::uint32_t tile = 24 + 40 * (height - y) / height;
            const bool light = ((x / tile) + (y / tile)) % 2 == 0;
            const bool kerb = y > height * 55 / 100 && y < height * 60 / 100;
            p[0] = kerb ? 190 : light ? 150 : 110;
            p[1] = kerb ? 185 : light ? 140 : 120;
            p[2] = kerb ? 175 : light ? 120 : 100;
            p[3] = 255;
        }
}

void Scene::Draw(int frame, std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& figureMask) const {
    pixels = ground;
    figureMask.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t index = 0; index < figures.size(); ++index) {
        const Figure& figure = figures[index];
        if (frame < figure.firstFrame) continue;
        const float tall = figure.height * height;
        // Distance counts from the figure's own first frame, so a late arrival starts at its x. At
        // 1280 wide, a speed of 0.0020 is 2.56 pixels a frame. Nothing wraps: a figure can walk
        // out of the picture.
        const float cx = (figure.x + figure.speed * (frame - figure.firstFrame)) * width;
        const float feet = figure.feet * height;
        // The box reaches 0.2 of the height to each side, wider than any part of the body.
        // Clamping leaves an empty range for a figure wholly outside, so its loops don't run.
        const int x0 = std::max(0, static_cast<int>(cx - 0.2f * tall));
        const int x1 = std::min(static_cast<int>(width) - 1, static_cast<int>(cx + 0.2f * tall));
        const int y0 = std::max(0, static_cast<int>(feet));
        const int y1 = std::min(static_cast<int>(height) - 1, static_cast<int>(feet + tall));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Samples at pixel centres, and divides both axes by the height in pixels so that
                // the frame's aspect doesn't stretch the figure.
                const int part = FigurePart((x + 0.5f - cx) / tall, (y + 0.5f - feet) / tall);
                if (part == 0) continue;
                const Colour colour = PartColour(part, figure.shade);
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                pixels[i * 4 + 0] = colour.r;
                pixels[i * 4 + 1] = colour.g;
                pixels[i * 4 + 2] = colour.b;
                // A later figure overwrites an earlier one in picture and mask alike, so hidden
                // pixels don't count for the one behind. The byte holds numbers up to 255.
                figureMask[i] = static_cast<std::uint8_t>(index + 1);
            }
    }
}

std::vector<Figure> EightSmallFigures() {
    // Nearer people lower in the frame and taller; speeds of one to three pixels a frame.
    return {{0.10f, 0.05f, 0.25f, 0.0020f, 0}, {0.38f, 0.08f, 0.23f, -0.0015f, 1},
            {0.66f, 0.12f, 0.21f, 0.0010f, 2}, {0.88f, 0.18f, 0.18f, -0.0020f, 3},
            {0.22f, 0.40f, 0.15f, 0.0012f, 4}, {0.52f, 0.45f, 0.13f, -0.0010f, 5},
            {0.76f, 0.50f, 0.12f, 0.0008f, 6}, {0.92f, 0.62f, 0.10f, -0.0008f, 7}};
}

std::vector<Figure> OneLargeFigure() { return {{0.48f, 0.03f, 0.85f, 0.0006f, 1}}; }

double Coverage(const std::vector<std::uint8_t>& output, const std::vector<std::uint8_t>& figureMask, int figure) {
    std::size_t pixels = 0, covered = 0;
    for (std::size_t i = 0; i < figureMask.size(); ++i) {
        if (figureMask[i] == 0 || (figure >= 0 && figureMask[i] != figure + 1)) continue;
        ++pixels;
        covered += output[i * 4 + 3] >= 128;
    }
    return pixels ? static_cast<double>(covered) / static_cast<double>(pixels) : 0.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: of 20, the 11th smallest. The
    // vector is a copy, so the caller's order is kept.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace alphabench
