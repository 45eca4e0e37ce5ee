/*
 * Measures GPU time per frame stage with one elapsed-time query each and reports averages at a
 * fixed frame interval. A stage mark ends the running query and begins the next, so a stage lasts
 * until the following mark or the report. The report reads the used queries into running sums,
 * which it averages and clears once enough frames have passed.
 */
#include "framework/PassTimers.h"

#include <cstdio>
#include <cstdlib>

namespace vyrfx {
namespace {

// Read once, as the library is loaded; the pass timers keep this setting for the life of the
// process.
const bool passTimesRequestedAtLoad = std::getenv("FX_PASS_TIMES") != nullptr;

void writeToStandardError(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

}  // namespace

std::string FormatPassTimesLine(const double (&averageMs)[kFrameStageCount]) {
    std::string line = "passes ms:";
    for (int stage = 0; stage < kFrameStageCount; ++stage) {
        char column[64];
        std::snprintf(column, sizeof column, " %s %.3f", kFrameStageNames[stage], averageMs[stage]);
        line += column;
    }
    return line + "\n";
}

PassTimers& PassTimers::Process() {
    static PassTimers timers(passTimesRequestedAtLoad, writeToStandardError);
    return timers;
}

void PassTimers::MarkStage(FrameStage stage) {
    if (!on) return;
    if (!queriesMade) {
        glGenQueries(kFrameStageCount, queries);
        queriesMade = true;
    }
    // GL allows only one active GL_TIME_ELAPSED query at a time, so the open one must end before
    // the next begins.
    if (openStage >= 0) glEndQuery(GL_TIME_ELAPSED);
    const int k = static_cast<int>(stage);
    glBeginQuery(GL_TIME_ELAPSED, queries[k]);
    used[k] = true;
    openStage = k;
}

void PassTimers::Report() {
    if (!on) return;
    if (openStage >= 0) glEndQuery(GL_TIME_ELAPSED);
    openStage = -1;
    for (int stage = 0; stage < kFrameStageCount; ++stage) {
        // A stage not marked this frame has no new result to read and adds nothing to its sum.
        if (!used[stage]) continue;
        GLuint64 elapsedNs = 0;
        glGetQueryObjectui64v(queries[stage], GL_QUERY_RESULT, &elapsedNs);
        sumsMs[stage] += static_cast<double>(elapsedNs) / 1e6;
        used[stage] = false;
    }
    frameCounter += 1;
    if (frameCounter % kPassTimesReportFrames != 0) return;
    double averageMs[kFrameStageCount];
    for (int stage = 0; stage < kFrameStageCount; ++stage) {
        // Divides by all frames, not by those that ran the stage: 2 ms in 15 of 30 frames averages
        // 1 ms.
        averageMs[stage] = sumsMs[stage] / kPassTimesReportFrames;
        sumsMs[stage] = 0.0;
    }
    writeLine(FormatPassTimesLine(averageMs));
}

}  // namespace vyrfx
