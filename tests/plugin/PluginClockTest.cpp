// The clock behind `time`, `deltaTime` and `frame`. Each switch is read once per process, so
// each group of cases runs in a process of its own (see CMakeLists.txt): the wall clock without
// either variable, the demo clock with FX_DEMO_CLOCK set, and a host rendering offline with
// FX_OFFLINE_RENDER set (and FX_DEMO_CLOCK not), whose clock follows the host's time in the
// same way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ffglqs/OfflineRender.h"
#include "ffglqs/PluginClock.h"

namespace {

TEST(WallClock, FirstFrameIsOneAndItsDeltaEqualsItsTime) {
    ASSERT_FALSE(ffglqs::PluginClock::DemoClockEnabled()) << "run without FX_DEMO_CLOCK";
    ASSERT_FALSE(ffglqs::HostRendersOffline()) << "run without FX_OFFLINE_RENDER";
    ASSERT_FALSE(ffglqs::PluginClock::FollowsHostTime());
    const std::int64_t start = ffglqs::PluginClock::SystemNowNanoseconds();
    ffglqs::PluginClock clock;
    clock.UpdateAt(start + 2'500'000'000, 123.0);  // host time is ignored
    EXPECT_EQ(clock.FrameCount(), 1);
    EXPECT_NEAR(clock.Time(), 2.5f, 0.01f);
    EXPECT_EQ(clock.DeltaTime(), clock.Time());
    clock.UpdateAt(start + 2'000'000'000, 0.0);  // the wall clock went back: no limit applies
    EXPECT_EQ(clock.FrameCount(), 2);
    EXPECT_LT(clock.DeltaTime(), 0.0f);
}

struct DemoStep {
    const char* what;
    double hostTime;
    float time;
    float deltaTime;
};

// The host's time, modulo 4096 s, in steps of at most a quarter of a second and never back.
void ExpectTheHostTimeFollowed() {
    ASSERT_TRUE(ffglqs::PluginClock::FollowsHostTime());
    const DemoStep steps[] = {
        {"first frame from zero is capped", 9.5, 9.5f, 0.25f},
        {"half a second later is capped at 0.25", 10.0, 10.0f, 0.25f},
        {"a small step passes", 10.1, 10.1f, 0.1f},
        {"a repeated host time gives 0", 10.1, 10.1f, 0.0f},
        {"a jump ahead is capped", 4095.9, 4095.9f, 0.25f},
        {"wrapping past 4096 gives 0", 4096.1, 0.1f, 0.0f},
        {"going back gives 0 and a negative host time keeps its sign", -1.0, -1.0f, 0.0f},
    };
    ffglqs::PluginClock clock;
    int frame = 0;
    for (const DemoStep& step : steps) {
        clock.UpdateAt(0, step.hostTime);
        SCOPED_TRACE(step.what);
        EXPECT_EQ(clock.FrameCount(), ++frame);
        EXPECT_NEAR(clock.Time(), step.time, 1e-3f);
        EXPECT_NEAR(clock.DeltaTime(), step.deltaTime, 1e-3f);
    }
}

TEST(DemoClock, FollowsTheHostTimeModulo4096) {
    ASSERT_TRUE(ffglqs::PluginClock::DemoClockEnabled()) << "run with FX_DEMO_CLOCK set (empty counts)";
    ExpectTheHostTimeFollowed();
}

TEST(OfflineClock, AHostRenderingOfflineHasTheClockFollowItsTime) {
    ASSERT_TRUE(ffglqs::HostRendersOffline()) << "run with FX_OFFLINE_RENDER set";
    ASSERT_FALSE(ffglqs::PluginClock::DemoClockEnabled()) << "run without FX_DEMO_CLOCK";
    ExpectTheHostTimeFollowed();
}

}  // namespace
