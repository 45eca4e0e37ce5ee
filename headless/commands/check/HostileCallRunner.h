// The parent side of the hostile calls: starts ffglhost itself in its hidden check-child mode
// (CheckChild.h) with every call still to make, reads what it announces, and adds a line to
// the report for each call. When the child dies, the call it announced last is the one that
// crashed: it fails with the plug-in function it was in (name, number and what it was given)
// and the child's exit status, and a new child goes on with the rest. A child that survives
// makes all its calls, so a clean plug-in costs one child. Each call's line goes to its own
// section, and each call is shown as a step of the progress as the child announces it.
#pragma once

#include "headless/commands/check/CheckProgress.h"
#include "headless/commands/check/CheckReport.h"
#include "headless/gl/GlContext.h"

#include <string>

namespace ffglhost {

void runHostileCalls(const std::string& pluginPath, headless::GlBackend backend, CheckReport& report,
                     CheckProgress& progress);

}  // namespace ffglhost
