// Landmarks beside the tracks, driven by a fake pose source: the crop each run reads (around
// the box, then following the body centre and scale points), the answers placed in the picture
// as it was at the run and then moved and scaled with the box, the budget of runs a frame with
// the longest wait first, a crowd of sixteen all read within a bounded number of frames, and
// what happens to ended tracks, small boxes, refused, lost and Box-mode runs.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "FakePoseSource.h"
#include "tracker/PoseTracker.h"

namespace {

using vyrfx::BlobTrack;
using vyrfx::PoseTracker;
using vyrtest::FakeBody;
using vyrtest::FakePoseSource;

constexpr int kWidth = 640, kHeight = 360;
const vyrfx::PoseSourcePicture kPicture{7, kWidth, kHeight, 1024, 512};

BlobTrack Track(int id, float x0, float y0, float x1, float y1) {
    BlobTrack track;
    const float box[4] = {x0, y0, x1, y1};
    std::copy(box, box + 4, track.smoothed);
    std::copy(box, box + 4, track.target);
    track.id = id;
    track.alpha = 1.0f;
    return track;
}

// Every landmark at (u, v) but the body centre and scale points, all seen.
FakeBody Body(float u, float v, float centreU, float centreV, float scaleU, float scaleV) {
    FakeBody body;
    for (int i = 0; i < vyrfx::kPoseLandmarks; ++i) {
        body.points[2 * i] = u;
        body.points[2 * i + 1] = v;
        body.visibility[i] = 3.0f;
    }
    body.points[2 * vyrfx::kPoseCentrePoint] = centreU;
    body.points[2 * vyrfx::kPoseCentrePoint + 1] = centreV;
    body.points[2 * vyrfx::kPoseScalePoint] = scaleU;
    body.points[2 * vyrfx::kPoseScalePoint + 1] = scaleV;
    return body;
}

void ExpectCrop(const vyrfx::PoseCrop& crop, float centreX, float centreY, float side) {
    EXPECT_NEAR(crop.side, side, 1e-3f);
    EXPECT_NEAR(crop.left + 0.5f * crop.side, centreX, 1e-3f);
    EXPECT_NEAR(crop.bottom + 0.5f * crop.side, centreY, 1e-3f);
}

struct CropCase {
    const char* what;
    FakeBody body;
    bool answered;  // the first run's answer gives landmarks (flag at least 0.5)
    float centreX, centreY, side;  // the second run's crop, picture pixels
};

// The person's box (0.4, 0.2)-(0.6, 0.8) is 128 x 216 pixels at 640 x 360, centred at
// (320, 180): its crop is 1.25 x 216 = 270 pixels wide.
TEST(PoseTracker, CropsFollowTheBoxThenTheBodyCentreAndScale) {
    const float boxSide = 270.0f;
    FakeBody lowFlag = Body(0.5f, 0.5f, 0.52f, 0.45f, 0.52f, 0.70f);
    lowFlag.flag = 0.3f;
    const CropCase cases[] = {
        // Centre (0.52, 0.45) is (332.8, 162); the scale point 0.25 x 360 = 90 pixels above it:
        // twice that, grown by 1.25, is 225.
        {"landmarks: centre point 33, side 2.5 x its distance to 34", Body(0.5f, 0.5f, 0.52f, 0.45f, 0.52f, 0.70f),
         true, 332.8f, 162.0f, 225.0f},
        {"an answer gone astray is held at half the box's crop", Body(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.51f), true,
         320.0f, 180.0f, 0.5f * boxSide},
        {"... and at twice it", Body(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.9f), true, 320.0f, 180.0f, 2.0f * boxSide},
        {"a flag below 0.5 keeps the box's crop", lowFlag, false, 320.0f, 180.0f, boxSide},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BlobTrack> tracks = {Track(1, 0.4f, 0.2f, 0.6f, 0.8f)};
        FakePoseSource source;
        source.bodies[1] = c.body;
        PoseTracker poses;
        poses.Update(tracks, &source, kPicture, true);
        ASSERT_EQ(source.requests.size(), 1u);
        ExpectCrop(source.requests[0].crop, 320.0f, 180.0f, boxSide);
        // The answer comes back; the person, the only one, is read again.
        for (int frame = 0; frame < 3 && source.requests.size() < 2; ++frame) poses.Update(tracks, &source, kPicture, true);
        ASSERT_EQ(source.requests.size(), 2u);
        EXPECT_EQ(poses.Find(1)->Present(), c.answered);
        ExpectCrop(source.requests[1].crop, c.centreX, c.centreY, c.side);
    }
}

TEST(PoseTracker, LandmarksArePlacedInTheBoxOfTheirRunThenMoveAndScaleWithTheBox) {
    FakePoseSource source;
    source.answerDelay = 2;
    FakeBody body = Body(0.45f, 0.7f, 0.5f, 0.5f, 0.5f, 0.8f);
    body.points[0] = 0.55f;  // the nose elsewhere
    body.points[1] = 0.3f;
    source.bodies[1] = body;
    PoseTracker poses;
    const BlobTrack atRun = Track(1, 0.4f, 0.2f, 0.6f, 0.8f);
    poses.Update({atRun}, &source, kPicture, true);
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_FALSE(poses.Now(atRun).present);  // nothing yet

    // The box moves and grows before the answer arrives: the answer belongs to the box of the run.
    const BlobTrack moved = Track(1, 0.5f, 0.1f, 0.8f, 0.7f);
    for (int frame = 0; frame < 2; ++frame) poses.Update({moved}, &source, kPicture, true);
    const vyrfx::PoseNow now = poses.Now(moved);
    ASSERT_TRUE(now.present);
    // (0.45, 0.7) is at (0.25, 5/6) of the run's box; in the moved box that is (0.575, 0.6).
    EXPECT_NEAR(now.points[2 * 5], 0.575f, 1e-5f);
    EXPECT_NEAR(now.points[2 * 5 + 1], 0.6f, 1e-5f);
    // The nose (0.55, 0.3): (0.75, 1/6) of the run's box.
    EXPECT_NEAR(now.points[0], 0.725f, 1e-5f);
    EXPECT_NEAR(now.points[1], 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(now.visibility[5], 3.0f);
    EXPECT_FLOAT_EQ(now.flag, 1.0f);
}

// Sixteen people in a row, all drawn.
std::vector<BlobTrack> Crowd() {
    std::vector<BlobTrack> tracks;
    for (int i = 0; i < 16; ++i) tracks.push_back(Track(i + 1, i / 16.0f, 0.2f, (i + 0.8f) / 16.0f, 0.7f));
    return tracks;
}

TEST(PoseTracker, ACrowdOfSixteenIsReadInTurnWithinTheBudget) {
    for (const int delay : {1, 3}) {
        SCOPED_TRACE(delay);
        const std::vector<BlobTrack> tracks = Crowd();
        FakePoseSource source;
        source.answerDelay = delay;
        for (const BlobTrack& t : tracks) source.bodies[t.id] = Body(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.7f);
        PoseTracker poses;
        // Every one has landmarks within ceil(16 / budget) frames of runs plus the answer's delay.
        const int bound = (16 + vyrfx::kPoseRunsPerFrame - 1) / vyrfx::kPoseRunsPerFrame + delay;
        int frames = 0;
        std::size_t runsBefore = 0;
        while (frames < 100) {
            poses.Update(tracks, &source, kPicture, true);
            ++frames;
            EXPECT_LE(source.requests.size() - runsBefore, std::size_t(vyrfx::kPoseRunsPerFrame));
            EXPECT_EQ(poses.RunsStarted(), int(source.requests.size() - runsBefore));
            runsBefore = source.requests.size();
            if (std::all_of(tracks.begin(), tracks.end(), [&](const BlobTrack& t) { return poses.Now(t).present; }))
                break;
        }
        EXPECT_LE(frames, bound);
        // The first sixteen runs went to sixteen different people, oldest first; the next to
        // the one who has waited longest since: the first again.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(source.requests[std::size_t(i)].trackId, i + 1);
        while (source.requests.size() < 17) poses.Update(tracks, &source, kPicture, true);
        EXPECT_EQ(source.requests[16].trackId, 1);
    }
}

TEST(PoseTracker, ANewPersonWaitsBehindThoseWhoWaitedLonger) {
    FakePoseSource source;
    PoseTracker poses;
    std::vector<BlobTrack> tracks = {Track(1, 0.1f, 0.2f, 0.2f, 0.8f), Track(2, 0.3f, 0.2f, 0.4f, 0.8f)};
    poses.Update(tracks, &source, kPicture, true);  // frame 1: 1 is read, 2 waits
    tracks.push_back(Track(3, 0.5f, 0.2f, 0.6f, 0.8f));
    // Frame 2: 2 has waited longest. Frame 3: 1 (read in frame 1) has waited longer than 3,
    // which came in frame 2. Frame 4: 3.
    for (int frame = 0; frame < 3; ++frame) poses.Update(tracks, &source, kPicture, true);
    ASSERT_EQ(source.requests.size(), 4u);
    const int order[] = {1, 2, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(source.requests[std::size_t(i)].trackId, order[i]) << "run " << i;
}

TEST(PoseTracker, AnEndedTrackDropsItsLandmarksAndALateAnswerIsIgnored) {
    FakePoseSource source;
    source.bodies[1] = source.bodies[2] = Body(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.7f);
    PoseTracker poses;
    const BlobTrack first = Track(1, 0.1f, 0.2f, 0.3f, 0.8f), second = Track(2, 0.5f, 0.2f, 0.7f, 0.8f);
    poses.Update({first, second}, &source, kPicture, true);
    poses.Update({first, second}, &source, kPicture, true);  // 1 answered, 2 asked for
    ASSERT_TRUE(poses.Now(first).present);
    ASSERT_EQ(source.requests.size(), 2u);
    poses.Update({first}, &source, kPicture, true);  // 2 ended; its answer comes back now
    EXPECT_EQ(poses.Find(2), nullptr);
    poses.Update({}, &source, kPicture, true);
    EXPECT_TRUE(poses.Poses().empty());
    EXPECT_FALSE(poses.Now(first).present);
}

TEST(PoseTracker, BoxModeStartsNoRunAndKeepsNoLandmarks) {
    FakePoseSource source;
    source.bodies[1] = Body(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.7f);
    PoseTracker poses;
    const BlobTrack track = Track(1, 0.1f, 0.2f, 0.3f, 0.8f);
    for (int frame = 0; frame < 3; ++frame) poses.Update({track}, &source, kPicture, true);
    ASSERT_TRUE(poses.Now(track).present);
    const int prepared = source.prepareCalls;
    const std::size_t runs = source.requests.size();
    for (int frame = 0; frame < 3; ++frame) poses.Update({track}, &source, kPicture, false);
    EXPECT_EQ(source.prepareCalls, prepared) << "Box mode must not make the source's programs";
    EXPECT_EQ(source.requests.size(), runs);
    EXPECT_FALSE(poses.Now(track).present);
    EXPECT_TRUE(poses.Poses().empty());
}

TEST(PoseTracker, OnlyPeopleWithOverlaysAreRead) {
    FakePoseSource source;
    PoseTracker poses;
    // 3 % of the picture high draws nothing; 5 % draws.
    const std::vector<BlobTrack> tracks = {Track(1, 0.1f, 0.5f, 0.2f, 0.53f), Track(2, 0.5f, 0.5f, 0.6f, 0.55f)};
    for (int frame = 0; frame < 6; ++frame) poses.Update(tracks, &source, kPicture, true);
    std::set<int> read;
    for (const auto& request : source.requests) read.insert(request.trackId);
    EXPECT_EQ(read, std::set<int>{2});
}

TEST(PoseTracker, ASourceNotReadyOrFullStartsNothingAndALostAnswerIsGivenUp) {
    const std::vector<BlobTrack> tracks = {Track(1, 0.1f, 0.2f, 0.3f, 0.8f)};
    FakePoseSource source;
    source.ready = false;
    PoseTracker poses;
    for (int frame = 0; frame < 3; ++frame) poses.Update(tracks, &source, kPicture, true);
    EXPECT_TRUE(source.requests.empty());
    source.ready = true;
    source.maxInFlight = 0;  // refuses every run
    poses.Update(tracks, &source, kPicture, true);
    EXPECT_FALSE(poses.Find(1)->pending);

    // A run whose answer never comes: the person is read again once it is given up.
    source.maxInFlight = 4;
    source.answerDelay = 1000;
    poses.Update(tracks, &source, kPicture, true);
    ASSERT_EQ(source.requests.size(), 1u);
    for (int frame = 0; frame < vyrfx::kPoseAnswerTimeoutFrames; ++frame) poses.Update(tracks, &source, kPicture, true);
    EXPECT_EQ(source.requests.size(), 1u);
    poses.Update(tracks, &source, kPicture, true);
    EXPECT_EQ(source.requests.size(), 2u);
}

TEST(PoseTracker, WithoutASourceEveryoneKeepsTheBoxGeometry) {
    PoseTracker poses;
    const BlobTrack track = Track(1, 0.1f, 0.2f, 0.3f, 0.8f);
    for (int frame = 0; frame < 3; ++frame) poses.Update({track}, nullptr, kPicture, true);
    EXPECT_FALSE(poses.Now(track).present);
    EXPECT_EQ(poses.Poses().size(), 1u);
}

}  // namespace
