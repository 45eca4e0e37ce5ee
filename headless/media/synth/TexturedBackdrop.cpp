/*
 * Paints a panelled wall above a boarded floor as top-down RGB floats that depend only on size and
 * seed. The order of the random draws is part of the result: adding or moving one changes the
 * values drawn after it.
 */
#include "headless/media/synth/TexturedBackdrop.h"

#include "headless/media/synth/SeededRandom.h"

#include <cmath>

namespace ffglhost::synth {

std::vector<float> texturedBackdrop(std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    SeededRandom random(seed ^ 0x5DEECE66Dull);
    const double wall[3] = {random.between(0.35, 0.7), random.between(0.35, 0.7), random.between(0.35, 0.7)};
    const double floor[3] = {random.between(0.2, 0.45), random.between(0.15, 0.35), random.between(0.1, 0.3)};
    const double panelWidth = random.between(0.08, 0.2) * width;
    const double horizon = 0.72 * height;
    const std::uint64_t grainSalt = random.nextBits();
    std::vector<float> pixels(std::size_t(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const double grain = 0.94 + 0.06 * hashToUnit(x, y, grainSalt);
            double shade;
            const double* base;
            if (y < horizon) {
                const double inPanel = std::fmod(x + 0.5, panelWidth) / panelWidth;
                // 1.0 in the middle of a panel and 0.85 at its edges, less up to 0.15 towards the
                // top of the frame.
                shade = 0.85 + 0.15 * std::sin(3.14159265358979 * inPanel) - 0.15 * (1.0 - y / horizon);
                base = wall;
            } else {
                const double depth = (y - horizon) / (height - horizon);
                // Dividing by 0.4 + depth widens the boards from 0.4 to nearly 1.4 panel widths
                // towards the bottom. Left of centre the quotient falls to about -15.6 at worst,
                // so adding 100 keeps fmod's result from going negative.
                const double board = std::fmod((x - width / 2.0) / (0.4 + depth) / panelWidth + 100.0, 1.0);
                shade = 0.75 + 0.25 * depth - (board < 0.04 ? 0.2 : 0.0);
                base = floor;
            }
            float* pixel = &pixels[(std::size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) pixel[c] = float(std::fmin(1.0, base[c] * shade * grain));
        }
    }
    return pixels;
}

}  // namespace ffglhost::synth
