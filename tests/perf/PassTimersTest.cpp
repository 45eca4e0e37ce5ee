// The pass timers in a real GL context: eight stage queries, a report line every 30 frames
// with the stage columns in order, and nothing at all when they are off.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "framework/PassTimers.h"
#include "headless/gl/HostFramebuffer.h"

namespace {

using vyrfx::FrameStage;
using vyrfx::PassTimers;

// Checks the text of the stage report, then runs PassTimers on real GL queries to see when a
// report comes and which query objects exist. Frame() marks the stages in order and ends with
// Report(), which hands a due line to the capture callback, and that adds it to `lines`. Query
// counts are compared with the count taken before the timers are constructed.
TEST(PassTimesLine, ColumnsInStageOrderWithThreeDecimals) {
    // The values exercise the rounding to three decimals: 0.1204 drops to 0.120, 0.0005 rises to
    // 0.001 and 12.3456 becomes 12.346. A stage without work still prints as 0.000, so the columns
    // stay in place.
    const double averages[vyrfx::kFrameStageCount] = {0.1204, 0.85, 0.0, 0.0, 0.0005, 2.4, 0.0, 12.3456};
    EXPECT_EQ(vyrfx::FormatPassTimesLine(averages),
              "passes ms: stab 0.120 fields 0.850 hist 0.000 pre 0.000 state 0.001 main 2.400 blit 0.000 "
              "debris 12.346\n");
}

class PassTimerFrames : public vyrtest::GlTest {
protected:
    void SetUp() override {
        vyrtest::GlTest::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the code
        // below would still create GL objects.
        if (IsSkipped()) return;
        target = std::make_unique<headless::HostFramebuffer>(64, 36);
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo());
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp as well, and then there is no target to release.
        if (target) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            target->release();
        }
        vyrtest::GlTest::TearDown();
    }

    // The eight marks of a frame as the pipeline places them, with a little GPU work in some
    // stages, then the report.
    static void Frame(PassTimers& timers) {
        for (int stage = 0; stage < vyrfx::kFrameStageCount; ++stage) {
            // GL allows one active GL_TIME_ELAPSED query at a time, so each stage's query has to
            // end before the next begins.
            timers.MarkStage(static_cast<FrameStage>(stage));
            // Stages 1 and 5 are the "fields" and "main" columns; the others are timed with no
            // work in them.
            if (stage == 1 || stage == 5) glClear(GL_COLOR_BUFFER_BIT);
        }
        timers.Report();
    }

    std::unique_ptr<headless::HostFramebuffer> target;  // what the frames clear
    std::vector<std::string> lines;
    // Captures the fixture, which outlives the timers made inside a test body.
    PassTimers::LineWriter capture = [this](const std::string& line) { lines.push_back(line); };
};

TEST_F(PassTimerFrames, ReportEveryThirtyFramesWithEightStageColumns) {
    PassTimers timers(true, capture);
    for (int frame = 0; frame < 29; ++frame) Frame(timers);
    // Frame 29 is the last one without a line; the next call completes the first report.
    EXPECT_TRUE(lines.empty());
    Frame(timers);
    ASSERT_EQ(lines.size(), 1u);
    for (int frame = 0; frame < 30; ++frame) Frame(timers);
    ASSERT_EQ(lines.size(), 2u);
    // The counter runs on across reports: 60 after two of them, not back to 0.
    EXPECT_EQ(timers.FrameCounter(), 60);

    const std::regex shape(
        R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist \d+\.\d{3} pre \d+\.\d{3} state \d+\.\d{3} )"
        R"(main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3}\n)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST_F(PassTimerFrames, QueriesAreMadeOnceAndNoneStaysOpen) {
    const int queriesBefore = vyrtest::CountGlObjects().queries;
    PassTimers timers(true, capture);
    for (int frame = 0; frame < 3; ++frame) Frame(timers);
    // Three frames still add one query per stage, so the objects are reused and not made anew for
    // each frame.
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore + vyrfx::kFrameStageCount);
    // Starts at -1 so that a call which writes nothing cannot pass for "no query open", which is
    // 0.
    GLint open = -1;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &open);
    EXPECT_EQ(open, 0) << "the report closes the last stage's query";
}

TEST_F(PassTimerFrames, OffMakesNoQueryAndPrintsNothing) {
    const int queriesBefore = vyrtest::CountGlObjects().queries;
    PassTimers timers(false, capture);
    // Sixty frames would give two reports if the timers were on.
    for (int frame = 0; frame < 60; ++frame) Frame(timers);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(timers.FrameCounter(), 0);
    EXPECT_EQ(vyrtest::CountGlObjects().queries, queriesBefore);
}

}  // namespace
