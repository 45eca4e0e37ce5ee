// Vyr Alpha's default mode (Auto) driven frame by frame on a walking scene: its median frame
// with people followed, and how many frames a person who walks into a settled scene waits
// until the matte covers half of them. The host's time advances 1/30 s a frame.
#pragma once

#include "BenchScene.h"
#include "headless/core/PluginLibrary.h"

namespace alphabench {

struct AutoFrameFigures {
    double ms = 0.0;        // median frame
    double coverage = 0.0;  // the figures' share under the matte, over the timed frames
};

// After `warmUp` frames (the learnt background settles in ten), the median of `frames`.
AutoFrameFigures AutoFrame(headless::PluginLibrary& alpha, const Scene& scene, int warmUp, int frames);

struct FindingFigures {
    int frames = -1;        // frames from the one the person is first in to the first covered; -1 never
    double ms = 0.0;        // the plug-in's time over those frames
    double lastCoverage = 0.0;
};

// Figure `newcomer` of `scene` appears at its firstFrame; runs until it is half covered or
// `patience` frames have passed since.
FindingFigures FindingDelay(headless::PluginLibrary& alpha, const Scene& scene, int newcomer, int patience);

}  // namespace alphabench
