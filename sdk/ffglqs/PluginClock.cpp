#include "ffglqs/PluginClock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "ffglqs/OfflineRender.h"

namespace ffglqs {
namespace {
// Host clocks are reduced to this period so that float seconds keep millisecond precision.
constexpr double kDemoClockPeriodSeconds = 4096.0;
// The largest step the demo clock reports: a host that skips ahead does not make one huge step.
constexpr float kDemoClockMaxStep = 0.25f;
}  // namespace

PluginClock::PluginClock() : startNanoseconds(SystemNowNanoseconds()) {}

std::int64_t PluginClock::SystemNowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool PluginClock::DemoClockEnabled() {
    static std::once_flag once;
    static bool enabled = false;
    std::call_once(once, [] { enabled = std::getenv("FX_DEMO_CLOCK") != nullptr; });
    return enabled;
}

bool PluginClock::FollowsHostTime() { return DemoClockEnabled() || HostRendersOffline(); }

void PluginClock::Update(double hostTime) { UpdateAt(SystemNowNanoseconds(), hostTime); }

void PluginClock::UpdateAt(std::int64_t nowNanoseconds, double hostTime) {
    ++frameCount;
    if (!FollowsHostTime()) {
        const float t = static_cast<float>(nowNanoseconds - startNanoseconds) / 1000000.0f / 1000.0f;
        deltaTime = t - previousTime;
        time = t;
        previousTime = t;
        return;
    }
    const float t = static_cast<float>(std::fmod(hostTime, kDemoClockPeriodSeconds));
    const float step = t - previousTime;
    deltaTime = step > kDemoClockMaxStep ? kDemoClockMaxStep : (step > 0.0f ? step : 0.0f);
    time = t;
    previousTime = t;
}

}  // namespace ffglqs
