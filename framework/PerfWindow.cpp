/*
 * Collects one window's sums and maxima, counting GPU samples apart from frames because the two
 * numbers can differ.
 */
#include "framework/PerfWindow.h"

#include <algorithm>

namespace vyrfx {

void PerfWindow::StartAt(double now) {
    *this = PerfWindow{};
    // Set after the reset above, which clears both times.
    start = now;
    end = now + kPerfWindowSeconds;
}

void PerfWindow::AddFrame(double cpuMs) {
    frames += 1;
    cpuSumMs += cpuMs;
    cpuMaxMs = std::max(cpuMaxMs, cpuMs);
}

void PerfWindow::AddGpuSample(double gpuMs) {
    gpuSamples += 1;
    gpuSumMs += gpuMs;
    gpuMaxMs = std::max(gpuMaxMs, gpuMs);
}

}  // namespace vyrfx
