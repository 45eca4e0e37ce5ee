// `ffglhost check PLUGIN`: a report for plug-in authors of how their plug-in keeps the host
// contract on this backend: its description (CheckDescription), frames at several sizes with
// the host's GL state and GL objects watched (CheckFrames), parameters, events and resizes on
// a living instance (CheckParameterCalls), and in child processes, so that a crash is reported
// rather than fatal, a de-instantiation without a frame and the robustness calls no host
// should make (HostileCallRunner). Every line gets pass, warn or fail; the exit status is
// kCheckFailedExitCode when a contract line fails, kRobustnessFindingsExitCode when only
// robustness lines do not pass, 0 otherwise, and 1 when the plug-in cannot be checked at all.
// A crash in the checks made in this process ends the program with the one-line crash report.
// What it is doing is shown on standard error as it goes (CheckProgress).
#pragma once

#include "headless/gl/GlContext.h"

#include <string>

namespace ffglhost {

struct CheckOptions {
    std::string pluginPath;
    headless::GlBackend backend = headless::defaultGlBackend();
    bool json = false;
    bool quiet = false;  // no progress
};

int runCheck(const CheckOptions& options);

}  // namespace ffglhost
