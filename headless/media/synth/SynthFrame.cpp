/*
 * Renders one moment of the scene and converts it to stored bytes. drawPeopleAt fills the canvas
 * and the boxes, then synthFrameAsStored reads that canvas, so they run in this order for each
 * frame. The caller owns the canvas, poses and boxes, whose old contents are replaced on each
 * call.
 */
#include "headless/media/synth/SynthFrame.h"

#include "headless/media/ImageIO.h"
#include "headless/media/OutputPath.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace ffglhost::synth {
namespace {

std::uint8_t toByte(float value) {
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void drawPeopleAt(const PeopleScene& scene, double seconds, FigureCanvas& canvas, std::vector<PersonPose>& poses,
                  FrameBoxes& boxes) {
    canvas.clear();
    scene.posesAt(seconds, poses);
    boxes.seconds = seconds;
    boxes.boxes.clear();
    // Poses come far to near, so nearer people paint over those behind; someone with no pixel in
    // the frame gets no box.
    for (const auto& pose : poses) {
        PersonBox box;
        if (canvas.draw(pose, box)) boxes.boxes.push_back(box);
    }
    std::sort(boxes.boxes.begin(), boxes.boxes.end(),
              [](const PersonBox& a, const PersonBox& b) { return a.person < b.person; });
}

// The canvas (premultiplied, top-down) as the sink stores it (rows bottom-up):
// - transparent, alpha kept: straight colour and the matte;
// - transparent, opaque output: colour over black;
// - textured: the people over the backdrop, with the matte beside it in alpha.
void synthFrameAsStored(const FigureCanvas& canvas, const std::vector<float>& backdrop, bool keepsAlpha,
                        headless::Image& frame) {
    const std::uint32_t width = canvas.width(), height = canvas.height();
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(std::size_t(width) * height * 4);
    const std::vector<float>& pixels = canvas.pixels();
    for (std::uint32_t y = 0; y < height; ++y) {
        // The canvas's top row lands in the last stored row: with height 360, y 0 goes to row 359.
        std::uint8_t* row = &frame.rgba[std::size_t(height - 1 - y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            const float* source = &pixels[(std::size_t(y) * width + x) * 4];
            const float alpha = source[3];
            std::uint8_t* target = row + std::size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {
                float value = source[c];
                // A backdrop takes precedence over keepsAlpha. Without one, kept alpha is divided
                // back out of the colour: 0.25 at alpha 0.5 becomes 0.5, stored as 128. Alpha that
                // rounds to byte 0 gives black, which avoids dividing by zero.
                if (!backdrop.empty())
                    value += backdrop[(std::size_t(y) * width + x) * 3 + c] * (1.0f - alpha);
                else if (keepsAlpha)
                    value = toByte(alpha) == 0 ? 0.0f : value / alpha;
                target[c] = toByte(value);
            }
            target[3] = toByte(alpha);
        }
    }
}

std::string defaultBoxesPath(const std::string& outputPath) {
    std::string stem = clipStem(outputPath);
    // An empty stem would leave a file named just .boxes.csv.
    if (stem.empty()) stem = "synth";
    return (std::filesystem::u8path(outputPath).parent_path() / std::filesystem::u8path(stem + ".boxes.csv")).u8string();
}

}  // namespace ffglhost::synth
