// `ffglhost render`: runs a picture, a picture sequence or a video through a plug-in (or a
// chain of them, each taking the previous one's output) and
// writes a PNG sequence or a video, optionally with a contact sheet beside it.
#pragma once

#include "headless/gl/GlContext.h"
#include "headless/media/VideoColour.h"
#include "headless/session/InputOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct RenderOptions {
    std::vector<std::string> pluginPaths;  // a chain: each takes the previous one's output
    std::vector<std::string> inputPaths;  // one per plug-in input; sources need none
    std::string outputPath;               // .png (sequence) or a video file
    std::optional<std::uint64_t> frames;  // default: the input's length (a picture: 1)
    std::string size;                     // "WxH"; empty: the first input's size
    std::optional<double> framesPerSecond;  // default: the input video's rate, else 30
    double beatsPerMinute = 120.0;
    std::vector<std::string> parameterSettings;  // "NAME=VALUE" or "NAME=VALUE:TIME,..."
    InputPadding padding = InputPadding::None;
    InputAlpha inputAlpha = InputAlpha::Straight;
    ColourPath colourPath = ColourPath::Auto;
    std::string codec = "auto";
    std::string contactSheetPath;
    std::uint32_t contactSheetRows = 6;
    headless::GlBackend backend = headless::defaultGlBackend();
    bool quiet = false;
    bool overwrite = false;        // replace existing outputs (a whole sequence, stale frames too)
    bool allowOutOfRange = false;  // hand on values outside a parameter's range as they are
    bool noAudio = false;          // leave out the first input's sound
};

// Errors go to stderr, one line each, and give the exit status of their kind (session/ExitStatus.h:
// 2 for a setting or an option that cannot be, 1 for a failed run). Everything that can be checked (files,
// sizes, parameter names, values and keyframes) is checked before the first frame, and
// nothing is left under the output's name unless the render completes. An interrupt stops it
// with nothing left either (exit code 130 for SIGINT, 143 for SIGTERM). A video output gets the
// first input's sound, cut to the rendered frames, unless noAudio or a changed rate.
int runRender(const RenderOptions& options);

}  // namespace ffglhost
