// The host's clock for a sequence of frames: time advances one frame period per frame, and
// the beat info follows from a steady tempo with the bar phase taken from that time.
#pragma once

#include <cstdint>

namespace headless {

struct HostClockSettings {
    double framesPerSecond = 60.0;
    double beatsPerMinute = 120.0;
    double beatsPerBar = 4.0;
};

struct HostTime {
    double seconds = 0.0;  // sent with function 20
    float beatsPerMinute = 120.0f;  // sent with function 38
    float barPhase = 0.0f;          // 0 at the start of each bar, towards 1 at its end
};

HostTime hostTimeAtFrame(const HostClockSettings& settings, std::uint64_t frameIndex);
// The same at any time, for hosts whose time follows a clock rather than the frame count.
HostTime hostTimeAtSeconds(const HostClockSettings& settings, double seconds);

}  // namespace headless
