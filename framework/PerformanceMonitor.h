// Per-instance performance bookkeeping driven by the frame pipeline: frame begin, a mark at
// every stage boundary, the pass-time report and the closing bookkeeping. Normally silent.
#pragma once

#include "framework/FrameStages.h"

namespace vyrfx {

class PerformanceMonitor {
public:
    // Right after the host viewport has been read.
    void BeginFrame() {}
    // At the start of each stage.
    void MarkStage(FrameStage) {}
    // After the last stage: pass-time report, then the frame's closing bookkeeping.
    void ReportPassTimes() {}
    void EndFrame(int /*viewportWidth*/, int /*viewportHeight*/, double /*renderScale*/) {}
    // Deletes the GPU queries (from ReleaseResources).
    void ReleaseQueries() {}
};

}  // namespace vyrfx
