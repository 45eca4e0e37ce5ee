// `ffglhost synth`: generates a clip of animated people with their matte in the alpha
// channel (premultiplied colour), over a transparent or a textured background, and writes
// beside it the bounding box of every person in every frame. The same seed gives the same
// clip.
#pragma once

#include "headless/media/synth/SynthFrame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

enum class SynthBackground { Transparent, Textured };

struct SynthOptions {
    std::string outputPath;       // .mov (ProRes 4444 with alpha), .png sequence, .mp4 (opaque)...
    std::string boxesPath;        // .csv or .json; empty: beside the output, "<name>.boxes.csv"
    std::string size = "640x360";
    double framesPerSecond = synth::ClipDefaults::framesPerSecond;
    double seconds = synth::ClipDefaults::seconds;
    std::optional<std::uint64_t> frames;  // overrides seconds
    std::uint32_t people = synth::ClipDefaults::people;
    std::uint64_t seed = synth::ClipDefaults::seed;
    SynthBackground background = SynthBackground::Transparent;
    std::string codec = "auto";
    bool quiet = false;
    bool overwrite = false;  // replace an existing clip (a sequence whole) and boxes file
};

int runSynth(const SynthOptions& options);

}  // namespace ffglhost
