/*
 * Times each logged frame on the processor and the GPU and appends a summary line whenever a
 * window ends. The start of a frame consults the shared switch when due, gathers GPU results that
 * have arrived and issues a begin timestamp; the end issues the matching end timestamp and counts
 * the frame. Timestamp pairs rotate through a small ring of slots, where a pending flag marks a
 * pair whose result has not been read. Both calls must come in order in each frame, with the same
 * GL context current.
 */
#include "framework/PerformanceLog.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "ffgl/FFGLPluginInfo.h"
#include "framework/PerfLogLine.h"
#include "platform/DocumentsFolder.h"

namespace vyrfx {
namespace {

// The log file's name inside the folder the switch names.
const char* const kLogFileName = "perf.log";

double steadySeconds() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count() / 1e9;
}

std::string registeredPluginName() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info) return {};
    const char* field = info->GetPluginInfo()->PluginName;
    // The length is bounded by the field's size, since a name that fills the field may have no
    // terminating zero.
    return std::string(field, strnlen(field, sizeof info->GetPluginInfo()->PluginName));
}

}  // namespace

const PerfLogEnvironment& PerfLogEnvironment::System() {
    static const PerfLogEnvironment environment{
        steadySeconds,
        &PerfSwitchCache::Process(),
        [] { return LocalDateText(std::time(nullptr)); },
        registeredPluginName,
        platform::appendToFile,
    };
    return environment;
}

void PerformanceLog::BeginFrame() {
    const double now = environment->monotonicSeconds();
    // nextCheck starts at 0, so an instance's first frame normally looks at the switch at once.
    // Between checks the last answer stands.
    if (now >= nextCheck) {
        nextCheck = now + kPerfLogCheckSeconds;
        PerfSwitchCache& cache = *environment->switchCache;
        cache.RefreshIfDue(now);
        logFolder = cache.FoundFolder();
        if (!cache.Enabled()) {
            loggingOn = false;
            return;
        }
        // The window starts afresh only on the change from off to on, so time spent switched off
        // does not lower the frame rate. Later checks leave a running window alone.
        if (!loggingOn) {
            window.StartAt(now);
            loggingOn = true;
        }
    } else if (!loggingOn) {
        return;
    }

    frameStart = now;
    if (!queriesMade) {
        glGenQueries(2 * kPerfLogSlots, queries);
        queriesMade = true;
        for (bool& pending : slotPending) pending = false;
    }
    // Collecting first can free the current slot, so that this frame can be measured after all.
    CollectFinishedMeasurements();
    if (!slotPending[currentSlot]) glQueryCounter(BeginQuery(currentSlot), GL_TIMESTAMP);
}

void PerformanceLog::CollectFinishedMeasurements() {
    for (int slot = 0; slot < kPerfLogSlots; ++slot) {
        if (!slotPending[slot]) continue;
        GLint available = 0;
        // The end timestamp is issued after the begin one, so its arrival is the one to wait for.
        // Reading a result before it is available would stall the render thread.
        glGetQueryObjectiv(EndQuery(slot), GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) continue;
        GLuint64 begin = 0, end = 0;
        glGetQueryObjectui64v(BeginQuery(slot), GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(EndQuery(slot), GL_QUERY_RESULT, &end);
        slotPending[slot] = false;
        // A pair whose end is not later than its begin says nothing and is dropped.
        if (end > begin) window.AddGpuSample(static_cast<double>(end - begin) / 1e6);
    }
}

void PerformanceLog::EndFrame(int viewportWidth, int viewportHeight, float renderScale) {
    if (!loggingOn) return;
    const double now = environment->monotonicSeconds();

    // While the slot's earlier pair is still in flight this frame goes without a GPU
    // measurement and the ring stays where it is.
    if (!slotPending[currentSlot]) {
        // The pending flag has not changed since BeginFrame, because results are collected only
        // there, before the begin timestamp. A free slot here therefore already holds this frame's
        // begin.
        glQueryCounter(EndQuery(currentSlot), GL_TIMESTAMP);
        slotPending[currentSlot] = true;
        currentSlot = (currentSlot + 1) % kPerfLogSlots;
    }
    window.AddFrame((now - frameStart) * 1000.0);
    // Tested after the frame is added, so the closing frame counts in the old window: one begun at
    // 100.0 is closed by the first frame that ends at or after 105.0.
    if (!window.EndedBy(now)) return;

    const PerfLogLine line = SummariseWindow(window, now, environment->localDateText(), environment->pluginName(),
                                             viewportWidth, viewportHeight, renderScale);
    // A folder that does not exist (or cannot be written) loses the line, silently.
    environment->appendToFile(logFolder + kLogFileName, FormatPerfLogLine(line));
    // Starts at the current time, not at the old end, so windows do not overlap. GPU pairs still
    // in flight count in the new window.
    window.StartAt(now);
}

void PerformanceLog::ReleaseQueries() {
    if (!queriesMade) return;
    glDeleteQueries(2 * kPerfLogSlots, queries);
    queriesMade = false;
    for (bool& pending : slotPending) pending = false;
}

}  // namespace vyrfx
