// The statistics window of the performance log: frames, processor time and GPU time of one
// instance over about five seconds, summed and maximised until the window's line is written.
#pragma once

namespace vyrfx {

// How long one window lasts before its line is written, in seconds.
constexpr double kPerfWindowSeconds = 5.0;

struct PerfWindow {
    double start = 0.0;  // monotonic seconds
    double end = 0.0;
    double cpuSumMs = 0.0, cpuMaxMs = 0.0;
    double gpuSumMs = 0.0, gpuMaxMs = 0.0;
    int frames = 0;
    int gpuSamples = 0;

    // Empties the window and lets it run from `now` for kPerfWindowSeconds.
    void StartAt(double now);
    // One processed frame that took `cpuMs` on the render thread.
    void AddFrame(double cpuMs);
    // One collected GPU measurement.
    void AddGpuSample(double gpuMs);
    bool EndedBy(double now) const { return now >= end; }
};

}  // namespace vyrfx
