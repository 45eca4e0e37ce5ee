// The clock behind the `time`, `deltaTime` and `frame` uniforms. It runs from the plug-in
// object's construction; it follows the host's time instead with the environment variable
// FX_DEMO_CLOCK set (so recorded demos replay identically) or when the host renders offline
// (FX_OFFLINE_RENDER, see OfflineRender.h: the same render gives the same pictures).
#pragma once

#include <cstdint>

namespace ffglqs {

class PluginClock {
public:
    PluginClock();

    // Advances by one processed frame; `hostTime` is the last time the host sent (seconds).
    void Update(double hostTime);
    // Same, with "now" given in nanoseconds of the system clock (for tests).
    void UpdateAt(std::int64_t nowNanoseconds, double hostTime);

    float Time() const { return time; }
    float DeltaTime() const { return deltaTime; }
    std::int32_t FrameCount() const { return frameCount; }

    // Whether FX_DEMO_CLOCK exists, looked up once per process (an empty value counts).
    static bool DemoClockEnabled();
    // Whether the clock follows the host's time: FX_DEMO_CLOCK, or a host rendering offline.
    static bool FollowsHostTime();

    static std::int64_t SystemNowNanoseconds();

private:
    std::int64_t startNanoseconds;
    float time = 0.0f;
    float deltaTime = 0.0f;
    float previousTime = 0.0f;
    std::int32_t frameCount = 0;
};

}  // namespace ffglqs
