// One line of "perf.log": what a finished statistics window reports, and its exact text.
//   2025-01-31 21:04:05  Vyr Tessivaline    1920x1080  scale 100%   59.9 fps  gpu   3.42 ms (max   5.10)  cpu  0.85 ms (max  2.30)
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "framework/PerfWindow.h"

namespace vyrfx {

// The longest plug-in name a line shows (the width of the name field of the info record).
constexpr std::size_t kPerfLogNameLength = 16;

struct PerfLogLine {
    std::string date;        // local time, "YYYY-MM-DD hh:mm:ss"
    std::string pluginName;  // cut to kPerfLogNameLength characters when written
    int width = 0, height = 0;
    float renderScale = 1.0f;
    double framesPerSecond = 0.0;
    double gpuAverageMs = -1.0, gpuMaxMs = 0.0;  // average -1 when no GPU time was collected
    double cpuAverageMs = 0.0, cpuMaxMs = 0.0;
};

// The report of `window` closed at monotonic time `now`, for a host viewport of width x height
// drawn at `renderScale`.
PerfLogLine SummariseWindow(const PerfWindow& window, double now, const std::string& date,
                            const std::string& pluginName, int width, int height, float renderScale);

// The line's text, ending with "\n".
std::string FormatPerfLogLine(const PerfLogLine& line);

// `when` in local time as "%Y-%m-%d %H:%M:%S".
std::string LocalDateText(std::time_t when);

}  // namespace vyrfx
