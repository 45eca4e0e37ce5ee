// Frames of the synthetic people as clips store them, the clip's defaults, and the boxes
// file's default name; shared by `ffglhost synth` and the preview's performers.
#pragma once

#include "headless/media/synth/BoxesFile.h"
#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace headless {
struct Image;
}

namespace ffglhost::synth {

// A clip of people when nothing else is asked for.
struct ClipDefaults {
    static constexpr std::uint32_t width = 640;
    static constexpr std::uint32_t height = 360;
    static constexpr double framesPerSecond = 30.0;
    static constexpr double seconds = 4.0;
    static constexpr std::uint32_t people = 3;
    static constexpr std::uint64_t seed = 1;
};

// Draws everyone at that time on the cleared canvas; the boxes of those in view, by person.
void drawPeopleAt(const PeopleScene& scene, double seconds, FigureCanvas& canvas, std::vector<PersonPose>& poses,
                  FrameBoxes& boxes);

// A drawn frame (premultiplied, top-down) as a clip stores it (rows bottom-up): straight colour
// and the matte when alpha is kept, else colour over black; over a backdrop (width x height x 3,
// empty for none) with the matte beside it in alpha.
void synthFrameAsStored(const FigureCanvas& canvas, const std::vector<float>& backdrop, bool keepsAlpha,
                        headless::Image& frame);

// "out/clip.mov" -> "out/clip.boxes.csv"; "out/clip_%04d.png" -> "out/clip.boxes.csv".
std::string defaultBoxesPath(const std::string& outputPath);

}  // namespace ffglhost::synth
