// `ffglhost info PLUGIN`: the plug-in's identity and its parameter table.
#pragma once

#include "headless/gl/GlContext.h"

#include <string>

namespace ffglhost {

struct InfoOptions {
    std::string pluginPath;
    headless::GlBackend backend = headless::defaultGlBackend();
};

// Prints to stdout; errors to stderr. Returns the process exit code.
int runInfo(const InfoOptions& options);

}  // namespace ffglhost
