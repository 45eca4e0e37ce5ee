// One instance's performance log in a real GL context, on the test's own clock: switching on
// and off through the marker, one line per five-second window in the right "perf.log", GPU
// timestamps in flight without waiting, and the GL clean-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "GlTestSupport.h"
#include "TemporaryFolder.h"
#include "framework/PerfLogLine.h"
#include "framework/PerformanceLog.h"
#include "headless/gl/HostFramebuffer.h"
#include "platform/DocumentsFolder.h"

namespace {

using vyrfx::PerformanceLog;

// Frame interval of the simulated host, in seconds.
constexpr double kFrameSeconds = 1.0 / 60.0;
// Render-thread time every simulated frame takes between begin and end, in seconds.
constexpr double kFrameWorkSeconds = 0.002;

// Runs a PerformanceLog through BeginFrame and EndFrame in a real GL context while time is a plain
// number, `now`, which Frame() moves forward. Five-second windows and rescans therefore pass as
// fast as the frames can be issued. The environment passes in that clock, a switch cache of the
// fixture's own, a fixed date and name, and an append function that counts its calls. Markers and
// log files are real ones below `home`, so tests switch logging by placing or removing a marker or
// setting `perfVariable`.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the "\n", and the one at the end of the file gives no extra empty entry, so
    // the size is the number of log lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class PerformanceLogFrames : public vyrtest::GlTest {
protected:
    PerformanceLogFrames() {
        first = home.Path() + "/Dokumente/VyrFX/";
        second = home.Path() + "/Documents/VyrFX/";
        home.MakeFolder("Dokumente/VyrFX");
        home.MakeFolder("Documents/VyrFX");
    }
    void SetUp() override {
        vyrtest::GlTest::SetUp();
        // The skip ended the base SetUp alone; going on would call GL in a test that is not going
        // to run.
        if (IsSkipped()) return;
        target = std::make_unique<headless::HostFramebuffer>(64, 36);
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo());
    }
    void TearDown() override {
        // Still null when SetUp stopped early. The framebuffer is unbound and released before the
        // base fixture is torn down.
        if (target) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            target->release();
        }
        vyrtest::GlTest::TearDown();
    }

    // One frame at the current simulated time; the clock then moves on by one frame interval.
    void Frame(PerformanceLog& log, int width = 1920, int height = 1080, float scale = 1.0f) {
        log.BeginFrame();
        // Moves the clock between begin and end, which is why the CPU columns can be expected to
        // read exactly 2.00 ms.
        now += kFrameWorkSeconds;
        glClear(GL_COLOR_BUFFER_BIT);  // some GPU work between the timestamps
        log.EndFrame(width, height, scale);
        // Adds the rest of the interval, so begin times lie 1/60 s apart whatever the work time
        // is.
        now += kFrameSeconds - kFrameWorkSeconds;
    }
    // The last frame begins before `until`, so the clock ends at or just past it.
    void FramesUntil(PerformanceLog& log, double until) {
        while (now < until) Frame(log);
    }

    std::unique_ptr<headless::HostFramebuffer> target;  // what the frames clear
    perftest::TemporaryFolder home;
    std::string first, second;
    bool perfVariable = false;
    double now = 0.0;
    int clockReads = 0;
    int appends = 0;

    // The functions read the members when they are called, so folders and variable may change up
    // to the next scan.
    vyrfx::PerfSwitchSources sources{
        [this] { return perfVariable; },
        [this] { return std::vector<std::string>{first, second}; },
        [](const std::string& path) { return platform::nameExists(path); },
    };
    // Declared after `sources`, which it is built from, and before `environment`, which keeps its
    // address. One cache per fixture keeps a scan result from reaching the next test.
    vyrfx::PerfSwitchCache cache{sources};
    vyrfx::PerfLogEnvironment environment{
        [this] {
            ++clockReads;
            return now;
        },
        &cache,
        [] { return std::string("2025-01-31 21:04:05"); },
        [] { return std::string("Vyr Tessivaline"); },
        [this](const std::string& path, const std::string& text) {
            // Counted before the write, so an append that fails is counted as well.
            ++appends;
            return platform::appendToFile(path, text);
        },
    };
};

TEST_F(PerformanceLogFrames, OffCostsOneClockReadPerFrameAndNoGlObject) {
    const int queriesBefore = vyrtest::CountGlObjects().queries;
    PerformanceLog log(environment);
    // 600 frames are ten simulated seconds, long enough for several marker rescans.
    for (int frame = 0; frame < 600; ++frame) Frame(log);
    EXPECT_FALSE(log.LoggingOn());
    EXPECT_FALSE(log.QueriesMade());
    // One reading per frame, so a rescan has to use the time already read and EndFrame reads no
    // clock while logging is off.
    EXPECT_EQ(clockReads, 600);
    EXPECT_EQ(appends, 0);
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore);
}

TEST_F(PerformanceLogFrames, MarkerInTheSecondFolderGetsOneLinePerWindow) {
    home.WriteFile("Documents/VyrFX/perf_on", "");
    // With the variable alone the log would go to the first folder; setting it here shows that the
    // marker in the second one wins.
    perfVariable = true;
    PerformanceLog log(environment);
    // Far enough for two windows to close, near 5 and 10 seconds, and well short of a third.
    FramesUntil(log, 10.5);

    EXPECT_TRUE(log.LoggingOn());
    EXPECT_EQ(log.LogFolder(), second);
    EXPECT_FALSE(std::filesystem::exists(first + "perf.log"));
    const std::vector<std::string> lines = linesOf(perftest::ReadWholeFile(second + "perf.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(appends, 2) << "the file is opened, appended and closed once per window";
    // 301 / 5.002 is 60.18, printed as 60.2. The GPU average may be -1.00, because timestamps are
    // not waited for and may not have arrived before the window closes.
    const std::regex shape(
        R"(2025-01-31 21:04:05  Vyr Tessivaline    1920x1080  scale 100%   60\.2 fps  gpu ( -1\.00|[ 0-9]{3}\.[0-9]{2}) ms )"
        R"(\(max [ 0-9]{3}\.[0-9]{2}\)  cpu  2\.00 ms \(max  2\.00\))");
    // The first window runs from 0 to the end of the frame begun at 5.0: 301 frames in 5.002 s,
    // the closing frame counted in.
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(".*fps  gpu .*  cpu  2\\.00 ms \\(max  2\\.00\\)"))) << lines[1];
}

TEST_F(PerformanceLogFrames, GpuTimeIsCollectedWithoutWaiting) {
    perfVariable = true;
    PerformanceLog log(environment);
    // 200 frames are about 3.3 simulated seconds, so no window closes and Window() still holds all
    // that was collected.
    for (int frame = 0; frame < 200; ++frame) {
        Frame(log);
        if (frame % 8 == 7) glFinish();  // lets the GPU catch up now and then, as a host's swap does
    }
    EXPECT_GT(log.Window().gpuSamples, 0) << "finished timestamp pairs are picked up at later frames";
    // A frame gives at most one timestamp pair, and the latest pairs may still be on their way.
    EXPECT_LE(log.Window().gpuSamples, log.Window().frames);
    EXPECT_GE(log.Window().gpuMaxMs, 0.0);
}

TEST_F(PerformanceLogFrames, SizeAndScaleOfTheClosingFrameAreReported) {
    perfVariable = true;
    PerformanceLog log(environment);
    while (appends == 0) Frame(log, 1280, 720, 0.75f);
    // The loop above ends at the first append, so the file holds a single line. No marker is
    // placed; the variable sends it to the first folder.
    const std::string text = perftest::ReadWholeFile(first + "perf.log");
    EXPECT_NE(text.find("Vyr Tessivaline    1280x720   scale  75%"), std::string::npos) << text;
}

TEST_F(PerformanceLogFrames, MissingFolderDropsTheLineSilentlyAndStartsANewWindow) {
    // Set before the log's first frame and so before the first scan. This folder is never made,
    // which leaves the append nowhere to write.
    first = home.Path() + "/Missing/VyrFX/";
    perfVariable = true;
    PerformanceLog log(environment);
    FramesUntil(log, 5.5);
    // One attempt and no retry on later frames: the failed line is given up.
    EXPECT_EQ(appends, 1);
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Missing"));
    // The first window closes at about 5.002, which leaves some 30 frames up to 5.5. Had the old
    // window gone on, there would be more than 300.
    EXPECT_LT(log.Window().frames, 60) << "a new window started after the dropped line";
    EXPECT_DOUBLE_EQ(log.Window().end, log.Window().start + vyrfx::kPerfWindowSeconds);
}

TEST_F(PerformanceLogFrames, RemovingTheMarkerTurnsLoggingOffWithinTwoRescans) {
    const std::string marker = home.MakeFolder("Dokumente/VyrFX/perf_on");
    PerformanceLog log(environment);
    // One second is enough, since the first scan takes place at the first frame.
    FramesUntil(log, 1.0);
    ASSERT_TRUE(log.LoggingOn());
    EXPECT_EQ(log.LogFolder(), first);

    std::filesystem::remove(marker);
    // Both waits below give up after 20 simulated seconds, so a switch that never changes fails
    // the test instead of hanging it.
    const double removedAt = now;
    while (log.LoggingOn() && now < removedAt + 20.0) Frame(log);
    EXPECT_FALSE(log.LoggingOn());
    // The cache looks again at fixed intervals, so a change goes unnoticed until the next scan.
    // The extra frame allows for the clock having moved on after the frame that noticed it.
    EXPECT_LE(now - removedAt, 2 * vyrfx::kPerfSwitchRescanSeconds + kFrameSeconds);
    EXPECT_TRUE(log.QueriesMade()) << "the queries stay until the GL clean-up";

    // Placed in the other folder this time, so switching on again must also take up the new path
    // and not keep the old one.
    home.WriteFile("Documents/VyrFX/perf_on", "");
    const double placedAt = now;
    while (!log.LoggingOn() && now < placedAt + 20.0) Frame(log);
    EXPECT_TRUE(log.LoggingOn());
    EXPECT_LE(now - placedAt, 2 * vyrfx::kPerfSwitchRescanSeconds + kFrameSeconds);
    EXPECT_EQ(log.LogFolder(), second);
    // The clock has moved one interval since the frame that switched logging on began, so its
    // begin time is `now` minus one frame. The tolerance covers rounding from adding up many small
    // steps.
    EXPECT_NEAR(log.Window().start, now - kFrameSeconds, 1e-9) << "switching on starts a fresh window";
}

TEST_F(PerformanceLogFrames, GlCleanUpDeletesTheQueriesAndTheNextFrameMakesThemAgain) {
    perfVariable = true;
    const int queriesBefore = vyrtest::CountGlObjects().queries;
    PerformanceLog log(environment);
    for (int frame = 0; frame < 10; ++frame) Frame(log);
    EXPECT_TRUE(log.QueriesMade());
    // Two queries per slot, one for each end of a frame. They count as objects once used, so the
    // ten frames must have gone through all the slots.
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore + 2 * vyrfx::kPerfLogSlots);

    log.ReleaseQueries();
    EXPECT_FALSE(log.QueriesMade());
    // Back to the starting count: the clean-up deletes the GL objects as well as forgetting their
    // names.
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore);
    log.ReleaseQueries();  // a second clean-up has nothing to do

    // Logging is still switched on, so the next frame has to make new queries without any call to
    // set them up.
    Frame(log);
    EXPECT_TRUE(log.QueriesMade());
    // A query name becomes an object when it is first used: one frame per slot.
    for (int frame = 1; frame < vyrfx::kPerfLogSlots; ++frame) Frame(log);
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore + 2 * vyrfx::kPerfLogSlots);
    log.ReleaseQueries();
}

}  // namespace
