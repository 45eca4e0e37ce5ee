// The true bounding box of every person in every frame of a synthetic clip, written as CSV
// ("frame,time,person,x,y,width,height") or JSON, by the file's extension. Pixels, top-down,
// a box covering [x, x + width) x [y, y + height).
#pragma once

#include "headless/media/synth/FigureCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost::synth {

struct FrameBoxes {
    std::uint64_t frame = 0;
    double seconds = 0.0;
    std::vector<PersonBox> boxes;
};

struct ClipDescription {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double framesPerSecond = 30.0;
    std::uint64_t frames = 0;
    std::uint64_t seed = 0;
};

// ".csv" or ".json"; false with an error naming them otherwise.
bool checkBoxesPath(const std::string& path, std::string& error);
// Writes under a temporary name and renames.
bool writeBoxesFile(const std::string& path, const ClipDescription& clip, const std::vector<FrameBoxes>& frames,
                    std::string& error);
// Reads a CSV written by writeBoxesFile (for tests and tools).
bool readBoxesCsv(const std::string& path, std::vector<FrameBoxes>& frames, std::string& error);

}  // namespace ffglhost::synth
