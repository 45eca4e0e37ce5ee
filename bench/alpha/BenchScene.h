// The pictures Vyr Alpha's benchmark feeds: a street-like ground of paving tiles with upright
// figures (a head, a body, two legs) that walk sideways, and which of a frame's pixels are
// figures, to measure how much of them the matte covers. Rows bottom-up, as GL stores them.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace alphabench {

// A figure in frame units: its feet's centre at (x, feet) (0 to 1, y up), `height` of the
// frame's height tall, walking `speed` of the frame's width per frame, from `firstFrame` on.
struct Figure {
    float x = 0.5f, feet = 0.1f, height = 0.2f, speed = 0.0f;
    int shade = 0;       // picks the clothes' colour
    int firstFrame = 0;  // absent before
};

class Scene {
public:
    Scene(std::uint32_t width, std::uint32_t height, std::vector<Figure> figures);
    // The picture of frame `frame` (opaque RGBA8) and, per pixel, the number of the figure there
    // (its index plus one; 0 none).
    void Draw(int frame, std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& figureMask) const;
    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    int FirstFrame(int figure) const { return figures[figure].firstFrame; }

private:
    std::uint32_t width, height;
    std::vector<Figure> figures;
    std::vector<std::uint8_t> ground;
};

// Eight figures from a tenth to a quarter of the frame tall, the farther ones higher up, walking
// both ways; one figure 0.85 of the frame tall, swaying slowly.
std::vector<Figure> EightSmallFigures();
std::vector<Figure> OneLargeFigure();

// The share of the pixels of figure `figure` (an index; -1 every figure) where the output's alpha
// (RGBA8, rows bottom-up) is at least half; 0 when the figure is not in the picture.
double Coverage(const std::vector<std::uint8_t>& output, const std::vector<std::uint8_t>& figureMask, int figure = -1);

double Median(std::vector<double> values);
using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start);

}  // namespace alphabench
