// `ffglhost preview`: a window that plays an input through a plug-in live, with the plug-in's
// parameters as controls, a transport, views of input and output, pictures and recordings of
// the output, and the `ffglhost render` command that repeats what was tuned. Linux only for
// now; elsewhere it says so.
#pragma once

#include "headless/session/InputOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct PreviewOptions {
    std::string program = "ffglhost";         // as started, for the printed render command
    std::vector<std::string> pluginPaths;     // a chain: each takes the previous one's output
    std::vector<std::string> inputPaths;      // none: the synthetic performers
    std::string size;                         // "WxH": the viewport the plug-in gets
    std::optional<double> framesPerSecond;    // default: the first input video's, else 30
    std::optional<double> beatsPerMinute;     // default 120
    std::vector<std::string> parameterSettings;  // "NAME=VALUE", before the first frame
    InputAlpha inputAlpha = InputAlpha::Straight;
    bool startPaused = false;
    double recordSeconds = 10.0;
    std::string scriptPath;
    std::string screenshotPath;               // the window, as it last looked, when it closes
    bool allowOutOfRange = false;             // hand on values outside a parameter's range
};

// 0 when the window is closed; 1 for bad options, an input that cannot be read, a script
// error, or a plug-in that could not be started or failed (the window shows why until closed).
int runPreview(const PreviewOptions& options);

}  // namespace ffglhost
