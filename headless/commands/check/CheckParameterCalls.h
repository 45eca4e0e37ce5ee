// The host contract's calls on a living instance beyond frames: every parameter set and read
// back (functions 8 and 9) at its ends, its default and each option, text parameters with a
// text; every event parameter pressed and let go with a frame each, and the parameter events
// the plug-in reports of itself (function 46); and the instance resized (function 23) to a
// new size and back, with a frame at each. One instance serves all three.
#pragma once

#include "headless/commands/check/CheckProgress.h"
#include "headless/commands/check/CheckReport.h"
#include "headless/core/ParameterTable.h"
#include "headless/core/PluginLibrary.h"

namespace ffglhost {

void checkParameterCalls(headless::PluginLibrary& library, const headless::ParameterTable& parameters,
                         CheckReport& report, CheckProgress& progress);

}  // namespace ffglhost
