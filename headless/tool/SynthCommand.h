// `ffglhost synth`: generates a clip of animated people with their matte in the alpha
// channel (premultiplied colour), over a transparent or a textured background, and writes
// beside it the bounding box of every person in every frame. The same seed gives the same
// clip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace headless {
struct Image;
}

namespace ffglhost {
namespace synth {
class FigureCanvas;
}

enum class SynthBackground { Transparent, Textured };

struct SynthOptions {
    std::string outputPath;       // .mov (ProRes 4444 with alpha), .png sequence, .mp4 (opaque)...
    std::string boxesPath;        // .csv or .json; empty: beside the output, "<name>.boxes.csv"
    std::string size = "640x360";
    double framesPerSecond = 30.0;
    double seconds = 4.0;
    std::optional<std::uint64_t> frames;  // overrides seconds
    std::uint32_t people = 3;
    std::uint64_t seed = 1;
    SynthBackground background = SynthBackground::Transparent;
    std::string codec = "auto";
    bool quiet = false;
};

int runSynth(const SynthOptions& options);

// A drawn frame (premultiplied, top-down) as a clip stores it (rows bottom-up): straight colour
// and the matte when alpha is kept, else colour over black; over a backdrop (width x height x 3,
// empty for none) with the matte beside it in alpha.
void synthFrameAsStored(const synth::FigureCanvas& canvas, const std::vector<float>& backdrop, bool keepsAlpha,
                        headless::Image& frame);

// "out/clip.mov" -> "out/clip.boxes.csv"; "out/clip_%04d.png" -> "out/clip.boxes.csv".
std::string defaultBoxesPath(const std::string& outputPath);

}  // namespace ffglhost
