// The part of `ffglhost check` that needs no frames: the plug-in's identity and information
// records, its API version and type, every parameter's description (names, display names,
// types, defaults inside their ranges, option elements and their values, groups) and its
// capabilities.
#pragma once

#include "headless/commands/check/CheckReport.h"
#include "headless/core/ParameterTable.h"
#include "headless/core/PluginLibrary.h"

namespace ffglhost {

// `parameters` holds the plug-in's descriptions, with display names if an instance gave them.
void checkDescription(const headless::PluginLibrary& library, const headless::ParameterTable& parameters,
                      CheckReport& report);

}  // namespace ffglhost
