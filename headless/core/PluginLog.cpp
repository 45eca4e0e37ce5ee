/*
 * Hands each plug-in message to one process-wide sink, or to stderr while none is set.
 */
#include "headless/core/PluginLog.h"

#include <cstdio>
#include <mutex>

namespace headless {
namespace {

std::mutex sinkMutex;
PluginLogSink currentSink;

}  // namespace

void setPluginLogSink(PluginLogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex);
    currentSink = std::move(sink);
}

void forwardPluginLog(const char* message) {
    const std::string text = message ? message : "";
    // Held while the sink runs too, so a sink must not log or replace the sink itself.
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (currentSink) {
        currentSink(text);
        return;
    }
    std::fprintf(stderr, "[plug-in] %s%s", text.c_str(), (!text.empty() && text.back() == '\n') ? "" : "\n");
}

}  // namespace headless
