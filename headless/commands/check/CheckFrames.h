// The part of `ffglhost check` that runs frames in this process: instances at several sizes
// (1x1, odd sizes, a padded input), each frame's answer, GL errors, finite output and pixels
// left unwritten; the host's GL state after every call that may touch GL; GL objects left
// after de-instantiation and objects made during steady frames, once the plug-in's warm-up has
// settled (SteadyFrameAudit).
#pragma once

#include "headless/commands/check/CheckProgress.h"
#include "headless/commands/check/CheckReport.h"
#include "headless/core/PluginLibrary.h"

#include <cstddef>

namespace ffglhost {

// How many inputs the plug-in gets: none for a source, two for a mixer, else one (or more if
// it asks for more).
std::size_t probeInputCount(const headless::PluginLibrary& library);

// Needs a current GL context in which the plug-in has no instance yet.
void checkFrames(headless::PluginLibrary& library, CheckReport& report, CheckProgress& progress);

}  // namespace ffglhost
