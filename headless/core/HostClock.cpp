/*
 * Derives time, tempo and position within the bar from a frame number or a time in seconds.
 */
#include "headless/core/HostClock.h"

#include <cmath>

namespace headless {

HostTime hostTimeAtFrame(const HostClockSettings& settings, std::uint64_t frameIndex) {
    return hostTimeAtSeconds(settings,
                             settings.framesPerSecond > 0.0 ? double(frameIndex) / settings.framesPerSecond : 0.0);
}

HostTime hostTimeAtSeconds(const HostClockSettings& settings, double seconds) {
    HostTime time;
    time.seconds = seconds;
    time.beatsPerMinute = float(settings.beatsPerMinute);
    const double bars = settings.beatsPerBar > 0.0
                            ? time.seconds * settings.beatsPerMinute / 60.0 / settings.beatsPerBar
                            : 0.0;
    // At 120 beats per minute and 4 per bar, 3 seconds is 1.5 bars, giving phase 0.5; floor keeps
    // the phase from going negative for negative times.
    time.barPhase = float(bars - std::floor(bars));
    return time;
}

}  // namespace headless
