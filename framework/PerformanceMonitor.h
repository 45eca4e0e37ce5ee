// Per-instance performance bookkeeping driven by the frame pipeline: frame begin, a mark at
// every stage boundary, the pass-time report and the closing bookkeeping. Normally silent:
// the performance log (this instance's) runs while "FX_PERF" or a "perf_on" marker switches it
// on, the pass timers (shared by the process) when "FX_PASS_TIMES" was set at library load.
#pragma once

#include "framework/FrameStages.h"
#include "framework/PassTimers.h"
#include "framework/PerformanceLog.h"

namespace vyrfx {

class PerformanceMonitor {
public:
    // Right after the host viewport has been read.
    void BeginFrame() { log.BeginFrame(); }
    // At the start of each stage.
    void MarkStage(FrameStage stage) { PassTimers::Process().MarkStage(stage); }
    // After the last stage: pass-time report, then the frame's closing bookkeeping.
    void ReportPassTimes() { PassTimers::Process().Report(); }
    void EndFrame(int viewportWidth, int viewportHeight, double renderScale) {
        log.EndFrame(viewportWidth, viewportHeight, static_cast<float>(renderScale));
    }
    // Deletes this instance's GPU queries (from ReleaseResources); the pass timers keep theirs.
    void ReleaseQueries() { log.ReleaseQueries(); }

    const PerformanceLog& Log() const { return log; }

private:
    PerformanceLog log;
};

}  // namespace vyrfx
