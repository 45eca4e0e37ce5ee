// `ffglhost render`: runs pictures through a plug-in for a number of frames and writes
// each frame as a PNG.
#pragma once

#include "headless/GlContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

enum class InputPadding { None, MultipleOf16, PowerOfTwo };

struct RenderOptions {
    std::string pluginPath;
    std::vector<std::string> inputPaths;  // one per plug-in input; sources need none
    std::string outputPattern;
    std::uint32_t frames = 1;
    std::string size;  // "WxH"; empty: the first input's size
    double framesPerSecond = 60.0;
    double beatsPerMinute = 120.0;
    std::vector<std::string> parameterSettings;  // "NAME=VALUE"
    InputPadding padding = InputPadding::None;
    headless::GlBackend backend = headless::GlBackend::Egl;
    bool quiet = false;
};

// Errors go to stderr and give a non-zero exit code. Everything that can be checked
// (files, sizes, parameter names and values) is checked before the first frame.
int runRender(const RenderOptions& options);

}  // namespace ffglhost
