// The performance log of one plug-in instance. While the process-wide switch is on it measures
// every frame's processor time (frame begin to frame end on the render thread) and GPU time
// (two timestamps around the frame, four frames in flight, polled without ever waiting), and
// every five seconds appends one line with frame rate, averages and maxima to "perf.log" in
// the folder the switch names. Off, a frame costs one clock read.
#pragma once

#include <GL/glew.h>

#include <functional>
#include <string>

#include "framework/PerfSwitch.h"
#include "framework/PerfWindow.h"

namespace vyrfx {

// How often an instance asks the switch whether logging is on, in seconds.
constexpr double kPerfLogCheckSeconds = 3.0;
// GPU measurements in flight: each slot is a (begin, end) pair of timestamp queries.
constexpr int kPerfLogSlots = 4;

// Everything the log reads from or writes to the outside world.
struct PerfLogEnvironment {
    std::function<double()> monotonicSeconds;
    PerfSwitchCache* switchCache = nullptr;
    std::function<std::string()> localDateText;  // now, "%Y-%m-%d %H:%M:%S"
    std::function<std::string()> pluginName;     // from the module's info record; empty if none
    std::function<bool(const std::string& path, const std::string& text)> appendToFile;

    // The steady clock, the process's switch cache, the local time, the registered plug-in and
    // the file system.
    static const PerfLogEnvironment& System();
};

class PerformanceLog {
public:
    explicit PerformanceLog(const PerfLogEnvironment& environment = PerfLogEnvironment::System())
        : environment(&environment) {}

    // Right after the host viewport is read: looks at the switch when due, collects finished
    // GPU measurements and marks the frame's begin timestamp.
    void BeginFrame();
    // After the frame's last stage: marks the end timestamp, counts the frame, and once the
    // window has run its course appends its line and starts the next window.
    void EndFrame(int viewportWidth, int viewportHeight, float renderScale);
    // Deletes this instance's queries (GL clean-up); the next logged frame makes them again.
    void ReleaseQueries();

    bool LoggingOn() const { return loggingOn; }
    bool QueriesMade() const { return queriesMade; }
    const std::string& LogFolder() const { return logFolder; }
    const PerfWindow& Window() const { return window; }

private:
    void CollectFinishedMeasurements();
    GLuint BeginQuery(int slot) const { return queries[2 * slot]; }
    GLuint EndQuery(int slot) const { return queries[2 * slot + 1]; }

    const PerfLogEnvironment* environment;
    bool loggingOn = false;
    bool queriesMade = false;
    GLuint queries[2 * kPerfLogSlots] = {};
    bool slotPending[kPerfLogSlots] = {};
    int currentSlot = 0;
    double nextCheck = 0.0;
    PerfWindow window;
    double frameStart = 0.0;
    std::string logFolder;
};

}  // namespace vyrfx
