// The pass timers: one GL_TIME_ELAPSED query per frame stage, begun at each stage mark and
// read back (waiting for the GPU) after the frame's last stage; every 30 frames the averages go
// to standard error as
//   passes ms: stab 0.120 fields 0.850 hist 0.001 pre 0.001 state 0.001 main 2.400 blit 0.000 debris 0.000
// A diagnostic mode for the whole process, on when "FX_PASS_TIMES" was set as the library was
// loaded. All instances share it: the frame count and the averages cover whichever instances
// rendered the frames.
#pragma once

#include <GL/glew.h>

#include <functional>
#include <string>
#include <utility>

#include "framework/FrameStages.h"

namespace vyrfx {

// Frames summed into one report line.
constexpr int kPassTimesReportFrames = 30;

// The report line for per-stage averages in milliseconds, in stage order, ending with "\n".
std::string FormatPassTimesLine(const double (&averageMs)[kFrameStageCount]);

class PassTimers {
public:
    using LineWriter = std::function<void(const std::string& line)>;

    PassTimers(bool on, LineWriter writeLine) : on(on), writeLine(std::move(writeLine)) {}

    // On when "FX_PASS_TIMES" was set at library load; reports to standard error.
    static PassTimers& Process();

    bool On() const { return on; }
    // Closes the open stage's query and opens `stage`'s. The queries are made at the first mark
    // in the GL context current then, and are never deleted.
    void MarkStage(FrameStage stage);
    // After the frame's last stage: closes the open query, adds each used stage's time (waiting
    // for the GPU) and every kPassTimesReportFrames frames writes the averages and starts over.
    void Report();
    int FrameCounter() const { return frameCounter; }

private:
    bool on;
    LineWriter writeLine;
    bool queriesMade = false;
    GLuint queries[kFrameStageCount] = {};
    bool used[kFrameStageCount] = {};
    double sumsMs[kFrameStageCount] = {};
    int openStage = -1;
    int frameCounter = 0;
};

}  // namespace vyrfx
