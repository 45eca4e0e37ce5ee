// How ffglhost check tells a warm-up from objects made in steady frames, on made-up censuses
// frame by frame: gaps in a warm-up (slow frames without a new object, or most of a second of
// fast ones, as while a driver's threads link) are not steady frames; an object made once the
// counts have settled fails, one given back does not; a plug-in that never stops making
// objects fails at the bound, with the bound in the detail.
#include "headless/commands/check/SteadyFrameAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ffglhost::SteadyFrameAudit;

// Frames from..to (inclusive) each change the texture count by `delta`.
struct Changes {
    int from;
    int to;
    long delta;
};

struct AuditCase {
    const char* name;
    double frameSeconds;  // wall clock per frame (powers of two keep the sums exact)
    std::vector<Changes> changes;
    bool passes;
    int warmUpFrames;
    int doneAtFrame;
    const char* detail;  // a part of the detail
};

headless::GlObjectCensus textures(long count) {
    headless::GlObjectCensus census;
    census.kinds = {{"textures", count}, {"programs", 3}};
    return census;
}

class SteadyFrameAuditTest : public ::testing::TestWithParam<AuditCase> {};

TEST_P(SteadyFrameAuditTest, SettlesAuditsAndFailsWhereItShould) {
    const AuditCase& c = GetParam();
    long count = 5;  // made at instantiation
    SteadyFrameAudit audit(textures(count), 0.0);
    int frame = 0;
    while (!audit.done() && frame < 2000) {
        ++frame;
        for (const Changes& change : c.changes)
            if (frame >= change.from && frame <= change.to) count += change.delta;
        audit.observe(textures(count), frame * c.frameSeconds);
    }
    EXPECT_EQ(audit.passed(), c.passes);
    EXPECT_EQ(audit.warmUpFrames(), c.warmUpFrames);
    EXPECT_EQ(frame, c.doneAtFrame);
    const std::string detail = audit.detail("333x77");
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
}

// With a frame of 1/32 s and no change, the counts have settled at frame 32 (ten frames and a
// second without a change) and frames 33 to 52 are audited.
INSTANTIATE_TEST_SUITE_P(
    Censuses, SteadyFrameAuditTest,
    ::testing::Values(
        AuditCase{"every_object_made_at_instantiation", 1.0 / 32, {}, true, 0, 52,
                  "none made in 20 frames after no warm-up (every object made before the first frame) and 32 "
                  "without a change, at 333x77"},
        // Nine frames of half a second without a change are more than a second but fewer than ten frames.
        AuditCase{"nine_slow_frames_without_a_change", 0.5, {{1, 1, 4}, {11, 11, 1}}, true, 11, 41,
                  "none made in 20 frames after a warm-up of 11 frames (5.50 s: textures +5) and 10 without a change"},
        // 115 frames without a change are ten frames many times over but 0.9 s.
        AuditCase{"most_of_a_second_of_fast_frames_without_a_change", 1.0 / 128, {{1, 1, 4}, {116, 116, 1}}, true,
                  116, 264, "after a warm-up of 116 frames (0.91 s: textures +5) and 128 without a change"},
        AuditCase{"an_object_made_after_settling", 1.0 / 32, {{3, 3, 1}, {45, 45, 1}}, false, 3, 45,
                  "made: textures +1 from frame 35 to frame 45 at 333x77, after a warm-up of 3 frames (0.09 s: "
                  "textures +1)"},
        AuditCase{"an_object_given_back_after_settling", 1.0 / 32, {{40, 40, -1}}, true, 0, 52, "none made in 20"},
        AuditCase{"an_object_every_frame", 1.0 / 32, {{1, 100000, 1}}, false, 600, 601,
                  "no end to the warm-up within 600 frames (18.78 s): textures +601 from frame 0 to frame 601 at "
                  "333x77"},
        AuditCase{"a_warm_up_that_ends_at_the_bound", 1.0 / 32, {{1, 600, 1}}, true, 600, 652,
                  "after a warm-up of 600 frames (18.75 s: textures +600) and 32 without a change"}),
    [](const ::testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

}  // namespace
