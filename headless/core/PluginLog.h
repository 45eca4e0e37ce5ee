// Where the messages a plug-in logs through SetLogCallback end up. By default they are
// written to stderr; tests and tools can redirect them.
#pragma once

#include <functional>
#include <string>

namespace headless {

using PluginLogSink = std::function<void(const std::string& message)>;

// Replaces the sink for every loaded plug-in; an empty sink restores the stderr default.
void setPluginLogSink(PluginLogSink sink);

// The callback handed to plug-ins (matches FFGLLogCallback).
void forwardPluginLog(const char* message);

}  // namespace headless
