// `ffglhost check PLUGIN`: a report for plug-in authors of how their plug-in keeps the host
// contract on this backend, in a few seconds: its description (CheckDescription), frames at
// several sizes with the host's GL state and GL objects watched (CheckFrames), and hostile
// calls made in child processes so that a crash is reported, not fatal (HostileCallRunner).
// Every line gets pass, warn or fail; the exit status is 0 unless a line fails
// (kCheckFailedExitCode), 1 when the plug-in cannot be checked at all.
#pragma once

#include "headless/gl/GlContext.h"

#include <string>

namespace ffglhost {

struct CheckOptions {
    std::string pluginPath;
    headless::GlBackend backend = headless::defaultGlBackend();
    bool json = false;
};

int runCheck(const CheckOptions& options);

}  // namespace ffglhost
