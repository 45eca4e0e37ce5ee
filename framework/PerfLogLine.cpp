/*
 * Turns a finished statistics window into one line of log text. The window's sums become a frame
 * rate and averages in a plain record, which is then formatted separately, so the numbers can be
 * had without the text. The date comes in as ready text, made by the local time helper here.
 */
#include "framework/PerfLogLine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vyrfx {
namespace {

// Shortest window length the frame rate is divided by, in seconds, so that it stays finite.
constexpr double kShortestElapsedSeconds = 0.001;

}  // namespace

PerfLogLine SummariseWindow(const PerfWindow& window, double now, const std::string& date,
                            const std::string& pluginName, int width, int height, float renderScale) {
    PerfLogLine line;
    line.date = date;
    line.pluginName = pluginName;
    line.width = width;
    line.height = height;
    line.renderScale = renderScale;
    const double elapsed = std::max(now - window.start, kShortestElapsedSeconds);
    // For example, 300 frames over 5.005 seconds give 59.9 fps.
    line.framesPerSecond = window.frames / elapsed;
    // With no GPU samples the average is -1, which tells "not measured" apart from a measured time
    // near zero.
    line.gpuAverageMs = window.gpuSamples > 0 ? window.gpuSumMs / window.gpuSamples : -1.0;
    line.gpuMaxMs = window.gpuMaxMs;
    // The divisor is at least 1, so a window without frames gives 0 instead of dividing by zero.
    line.cpuAverageMs = window.cpuSumMs / std::max(window.frames, 1);
    line.cpuMaxMs = window.cpuMaxMs;
    return line;
}

std::string FormatPerfLogLine(const PerfLogLine& line) {
    const std::string name = line.pluginName.substr(0, kPerfLogNameLength);
    // Percent in single precision, as the scale itself is.
    const double scalePercent = line.renderScale * 100.0f;
    const char* const format =
        "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n";
    // Called twice with the same arguments: first without a buffer, to learn the length, then to
    // write the text.
    const auto print = [&](char* buffer, std::size_t size) {
        return std::snprintf(buffer, size, format, line.date.c_str(), name.c_str(), line.width, line.height,
                             scalePercent, line.framesPerSecond, line.gpuAverageMs, line.gpuMaxMs, line.cpuAverageMs,
                             line.cpuMaxMs);
    };
    const int length = print(nullptr, 0);
    if (length <= 0) return {};
    // snprintf's length leaves out the terminating zero, which still needs room; the returned
    // string drops it again.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    print(buffer.data(), buffer.size());
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string LocalDateText(std::time_t when) {
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &when) != 0) return {};
#else
    if (!localtime_r(&when, &local)) return {};
#endif
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

}  // namespace vyrfx
