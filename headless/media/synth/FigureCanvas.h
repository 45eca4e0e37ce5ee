// Draws synthetic people into a frame: each person's capsules are painted into a layer of
// their own (so their bounding box is exact, occlusion or not), which is then laid over the
// frame. Colour is premultiplied by coverage; pixels are RGBA floats, rows top-down.
#pragma once

#include "headless/media/synth/PeopleScene.h"

#include <cstdint>
#include <vector>

namespace ffglhost::synth {

// A person's bounding box in pixels, top-down: [x, x + width) x [y, y + height).
struct PersonBox {
    std::uint32_t person = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class FigureCanvas {
public:
    FigureCanvas(std::uint32_t width, std::uint32_t height);

    void clear();
    // Paints the person over what is there. Returns false (and no box) when no pixel of
    // theirs is in the frame. A pixel counts when its 8-bit alpha would be above 0.
    bool draw(const PersonPose& person, PersonBox& box);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<float>& pixels() const { return pixels_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<float> pixels_;
    std::vector<float> layer_;  // reused for each person
};

}  // namespace ffglhost::synth
