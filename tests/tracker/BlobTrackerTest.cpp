// The tracker update on hand-made detections: matching distance, greedy order, the track
// limit, fading and removal, ids, easing, and the uniform arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tracker/BlobTracker.h"

namespace {

using vyrfx::BlobDetection;
using vyrfx::BlobTracker;

// A 0.1 x 0.2 box centred at (cx, cy).
BlobDetection boxAt(float cx, float cy, float area = 0.02f) { return {cx - 0.05f, cy - 0.1f, cx + 0.05f, cy + 0.1f, area}; }

TEST(BlobTracker, NewTrackIsShownAtOnceWithTheDetectionsBox) {
    BlobTracker tracker;
    tracker.Update({boxAt(0.3f, 0.5f)}, 0.6f);
    ASSERT_EQ(tracker.Tracks().size(), 1u);
    const vyrfx::BlobTrack& track = tracker.Tracks()[0];
    EXPECT_EQ(track.id, 1);
    EXPECT_FLOAT_EQ(track.alpha, 0.2f);
    EXPECT_FLOAT_EQ(track.age, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(track.smoothed[0], 0.25f);
    EXPECT_FLOAT_EQ(track.smoothed[3], 0.6f);
}

struct MatchCase {
    const char* what;
    float offset;
    bool matched;
};

// The boxes have equal size and move only in x, so the offset is the distance between their
// centres. 0.12 itself already counts as too far.
TEST(BlobTracker, MatchingDistance) {
    const MatchCase cases[] = {
        {"0.1199 away matches", 0.1199f, true},
        {"0.12 away starts a new track", 0.12f, false},
        {"0.2 away starts a new track", 0.2f, false},
    };
    for (const MatchCase& c : cases) {
        BlobTracker tracker;
        tracker.Update({boxAt(0.3f, 0.5f)}, 0.6f);
        tracker.Update({boxAt(0.3f + c.offset, 0.5f)}, 0.6f);
        // Without a match the old track stays first in the list with one miss, and the detection
        // adds a second track behind it.
        EXPECT_EQ(tracker.Tracks().size(), c.matched ? 1u : 2u) << c.what;
        EXPECT_EQ(tracker.Tracks()[0].missed, c.matched ? 0 : 1) << c.what;
    }
}

TEST(BlobTracker, OlderTrackWinsASharedDetection) {
    BlobTracker tracker;
    tracker.Update({boxAt(0.30f, 0.5f), boxAt(0.45f, 0.5f)}, 0.6f);
    ASSERT_EQ(tracker.Tracks().size(), 2u);
    // The detection is 0.08 from the first track and 0.07 from the second, so picking the nearest
    // pair would choose the younger one. The older track claims it first, and its target's left
    // edge becomes 0.38 - 0.05 = 0.33.
    tracker.Update({boxAt(0.38f, 0.5f)}, 0.6f);  // within 0.12 of both
    EXPECT_EQ(tracker.Tracks()[0].missed, 0);
    EXPECT_FLOAT_EQ(tracker.Tracks()[0].target[0], 0.33f);
    EXPECT_EQ(tracker.Tracks()[1].missed, 1);
}

TEST(BlobTracker, SixteenTracksAtMost) {
    BlobTracker tracker;
    std::vector<BlobDetection> many;
    // A 4 x 4 grid spaced 0.3 across and 0.25 up, wider than the matching distance, so each box
    // gets its own track.
    for (int i = 0; i < 16; ++i) many.push_back(boxAt(0.03f + 0.3f * (i % 4), 0.1f + 0.25f * (i / 4)));
    tracker.Update(many, 0.6f);
    EXPECT_EQ(tracker.Tracks().size(), 16u);
    // Every old region stays and a far new one appears: no room for it.
    std::vector<BlobDetection> withNewcomer = many;
    // Dropping the last box leaves its track unmatched, but that track still holds its place while
    // it fades. The newcomer is about 0.15 from it, too far to take it over.
    withNewcomer.pop_back();
    withNewcomer.push_back(boxAt(0.99f, 0.99f));
    tracker.Update(withNewcomer, 0.6f);
    EXPECT_EQ(tracker.Tracks().size(), 16u);
    // Ids 1 to 16 are in use; the newcomer that found no room must not use up 17.
    EXPECT_EQ(tracker.NextId(), 17);
}

TEST(BlobTracker, LostTrackFadesFromTheFourthMissAndGoesOnTheTwentyFirst) {
    BlobTracker tracker;
    // Alpha climbs over several updates, so the track is first brought to full strength to give
    // the fade a known start.
    for (int i = 0; i < 200; ++i) tracker.Update({boxAt(0.5f, 0.5f)}, 0.6f);
    ASSERT_NEAR(tracker.Tracks()[0].alpha, 1.0f, 1e-6f);
    for (int miss = 1; miss <= 21; ++miss) {
        tracker.Update({}, 0.6f);
        if (miss <= 3) {
            EXPECT_NEAR(tracker.Tracks()[0].alpha, 1.0f, 1e-6f) << "miss " << miss;
        } else if (miss <= 20) {
            ASSERT_EQ(tracker.Tracks().size(), 1u) << "miss " << miss;
            // Alpha holds for three misses, then shrinks by a factor of 0.8 per miss: 0.8 on the
            // fourth, about 0.023 on the twentieth. The size is asserted first because Tracks()[0]
            // needs a live track.
            EXPECT_NEAR(tracker.Tracks()[0].alpha, std::pow(0.8f, miss - 3), 1e-4f) << "miss " << miss;
        } else {
            EXPECT_TRUE(tracker.Tracks().empty()) << "removed on miss " << miss;
        }
    }
}

TEST(BlobTracker, IdsAreNeverReused) {
    BlobTracker tracker;
    tracker.Update({boxAt(0.5f, 0.5f)}, 0.6f);
    // Thirty misses are well past the removal on the twenty-first, so the box that returns to the
    // same spot finds no track to match and gets id 2.
    for (int i = 0; i < 30; ++i) tracker.Update({}, 0.6f);
    ASSERT_TRUE(tracker.Tracks().empty());
    tracker.Update({boxAt(0.5f, 0.5f)}, 0.6f);
    ASSERT_EQ(tracker.Tracks().size(), 1u);
    EXPECT_EQ(tracker.Tracks()[0].id, 2);
}

TEST(BlobTracker, BlobSmoothSetsTheEasing) {
    const struct {
        float smooth;
        float share;
    } cases[] = {{0.0f, 0.7f}, {1.0f, 0.08f}, {0.6f, 0.328f}};
    // The share falls in a straight line from 0.7 to 0.08, so 0.6 gives 0.7 - 0.62 x 0.6 = 0.328.
    // The step of 0.1 stays within the matching distance, so the same track eases: its left edge
    // goes from 0.25 to 0.2828.
    for (const auto& c : cases) {
        BlobTracker tracker;
        tracker.Update({boxAt(0.30f, 0.5f)}, c.smooth);
        tracker.Update({boxAt(0.40f, 0.5f)}, c.smooth);  // target moves by 0.1
        EXPECT_NEAR(tracker.Tracks()[0].smoothed[0], 0.25f + 0.1f * c.share, 1e-6f) << c.smooth;
    }
}

TEST(BlobTracker, UniformArraysAreZeroPastTheCount) {
    BlobTracker tracker;
    tracker.Update({boxAt(0.3f, 0.5f, 0.05f), boxAt(0.7f, 0.5f, 0.04f)}, 0.6f);
    std::array<float, 64> boxes, infos;
    // Filled with a value no track here produces, so an element that FillUniforms leaves untouched
    // shows up in the zero checks.
    boxes.fill(9.0f);
    infos.fill(9.0f);
    EXPECT_EQ(tracker.FillUniforms(boxes, infos), 2);
    EXPECT_FLOAT_EQ(boxes[0], 0.25f);
    // Each track takes four floats in both arrays. In `infos` they are alpha, id, area and age, so
    // infos[5] is the second track's id.
    EXPECT_FLOAT_EQ(infos[0], 0.2f);
    EXPECT_FLOAT_EQ(infos[1], 1.0f);
    EXPECT_FLOAT_EQ(infos[2], 0.05f);
    EXPECT_FLOAT_EQ(infos[3], 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(infos[5], 2.0f);
    // Two tracks use elements 0 to 7; the other fourteen slots must read zero.
    for (int i = 8; i < 64; ++i) {
        EXPECT_EQ(boxes[i], 0.0f) << i;
        EXPECT_EQ(infos[i], 0.0f) << i;
    }
}

}  // namespace
