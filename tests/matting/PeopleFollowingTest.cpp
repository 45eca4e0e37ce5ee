// Following candidates and planning the person network's runs, on crafted regions: people who
// walk, cross, stand in a crowd, grow too big for a crop or leave; and the camera's shift
// measured on crafted pictures.
//
// Index
// [SECTION] A walk simulated update by update
// [SECTION] Following
// [SECTION] Planning the runs
// [SECTION] Which tracks are people
// [SECTION] The camera's shift
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "matting/people/CameraMotion.h"
#include "matting/people/CandidateTracker.h"
#include "matting/people/CropPlanner.h"
#include "matting/people/PersonSupport.h"

namespace {

using namespace matting;

// ---------------------------------------------------------------------------------------------
// [SECTION] A walk simulated update by update
// ---------------------------------------------------------------------------------------------

constexpr int kFrameWidth = 1280, kFrameHeight = 720;

// A person a `tall` share of the frame high (a third of that wide), centred at (x, y).
FrameBox PersonAt(float x, float y, float tall) {
    const float halfH = 0.5f * tall, halfW = halfH / 3.0f * kFrameHeight / kFrameWidth;
    return {x - halfW, y - halfH, x + halfW, y + halfH};
}

// What the field shows of people: one region each, or one for people whose boxes overlap.
std::vector<FrameBox> RegionsOf(std::vector<FrameBox> people) {
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < people.size() && !joined; ++a)
            for (std::size_t b = a + 1; b < people.size() && !joined; ++b)
                if (IntersectionArea(people[a], people[b]) > 0.0f) {
                    people[a] = Union(people[a], people[b]);
                    people.erase(people.begin() + static_cast<long>(b));
                    joined = true;
                }
    }
    return people;
}

// The finder's loop without GL: follow the regions, plan the runs, record them.
struct Simulation {
    CandidateTracker tracker;
    CropPlanner planner;
    std::vector<PlannedRun> runs;
    long frame = 0;

    Simulation() { planner.SetFrameSize(kFrameWidth, kFrameHeight); }
    void Step(const std::vector<FrameBox>& people) {
        tracker.Update(RegionsOf(people));
        planner.Plan(tracker.Tracks(), frame, runs);
        for (const PlannedRun& run : runs) planner.Ran(run, tracker.Tracks(), frame);
        ++frame;
    }
    // Whether a slot's crop holds `person` and was read within the last `frames` frames.
    bool InRefreshedCrop(const FrameBox& person, long frames) const {
        for (const CropSlot& slot : planner.Slots())
            if (slot.inUse && slot.hasResult && slot.view.Contains(person) && slot.refreshedFrame >= frame - frames)
                return true;
        return false;
    }
    int SlotsInUse() const {
        int used = 0;
        for (int s = 0; s < kCropSlots; ++s) used += planner.Slots()[s].inUse;
        return used;
    }
};

float Distance(const FrameBox& a, const FrameBox& b) {
    return std::hypot(a.CentreX() - b.CentreX(), a.CentreY() - b.CentreY());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Following
// ---------------------------------------------------------------------------------------------

TEST(CandidateFollowing, ABoxFollowsItsPerson) {
    Simulation simulation;
    for (int i = 0; i < 40; ++i) {
        const FrameBox person = PersonAt(0.2f + 0.012f * i, 0.5f + 0.004f * i, 0.25f);
        simulation.Step({person});
        ASSERT_EQ(simulation.tracker.Tracks().size(), 1u) << "update " << i;
        const FrameBox& box = simulation.tracker.Tracks()[0].box;
        // From the third update the prediction has the person's speed.
        if (i >= 3) {
            EXPECT_LT(Distance(box, person), 0.01f) << "update " << i;
            EXPECT_NEAR(box.Height(), person.Height(), 0.02f) << "update " << i;
        }
    }
    EXPECT_EQ(simulation.tracker.Tracks()[0].id, 1) << "one person, one track all the way";
}

TEST(CandidateFollowing, ThroughACrossingEachTrackKeepsItsPerson) {
    // Two people walk towards each other along one line, meet (one region for eight updates)
    // and walk on.
    Simulation simulation;
    std::int32_t leftId = 0, rightId = 0;
    const int kUpdates = 50;
    for (int i = 0; i < kUpdates; ++i) {
        const FrameBox left = PersonAt(0.3f + 0.008f * i, 0.5f, 0.25f);
        const FrameBox right = PersonAt(0.7f - 0.008f * i, 0.5f, 0.25f);
        simulation.Step({left, right});
        if (i == 2) {
            ASSERT_EQ(simulation.tracker.Tracks().size(), 2u);
            for (const CandidateTrack& track : simulation.tracker.Tracks())
                (track.box.CentreX() < 0.5f ? leftId : rightId) = track.id;
        }
        if (i < 3) continue;
        EXPECT_TRUE(simulation.InRefreshedCrop(left, 2)) << "update " << i << ": the walker from the left";
        EXPECT_TRUE(simulation.InRefreshedCrop(right, 2)) << "update " << i << ": the walker from the right";
    }
    const CandidateTrack* fromLeft = simulation.tracker.Find(leftId);
    const CandidateTrack* fromRight = simulation.tracker.Find(rightId);
    ASSERT_NE(fromLeft, nullptr);
    ASSERT_NE(fromRight, nullptr);
    const int last = kUpdates - 1;
    EXPECT_LT(Distance(fromLeft->box, PersonAt(0.3f + 0.008f * last, 0.5f, 0.25f)), 0.02f);
    EXPECT_LT(Distance(fromRight->box, PersonAt(0.7f - 0.008f * last, 0.5f, 0.25f)), 0.02f);
    EXPECT_EQ(simulation.tracker.Tracks().size(), 2u);
}

TEST(CandidateFollowing, APersonLeavingFreesTheCrop) {
    Simulation simulation;
    for (int i = 0; i < 10; ++i) simulation.Step({PersonAt(0.5f, 0.5f, 0.2f), PersonAt(0.2f, 0.4f, 0.2f)});
    ASSERT_EQ(simulation.SlotsInUse(), 2);
    // One of them leaves: their slot stays a few updates (a person hidden a moment comes back to
    // it), then frees.
    int updates = 0;
    while (simulation.SlotsInUse() == 2 && updates < 30) {
        simulation.Step({PersonAt(0.5f, 0.5f, 0.2f)});
        ++updates;
    }
    EXPECT_EQ(simulation.SlotsInUse(), 1);
    EXPECT_GE(updates, 3) << "a person missed for a moment keeps their crop";
    EXPECT_LE(updates, 10);
    EXPECT_TRUE(simulation.InRefreshedCrop(PersonAt(0.5f, 0.5f, 0.2f), 2));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Planning the runs
// ---------------------------------------------------------------------------------------------

struct PlanCase {
    const char* name;
    std::vector<FrameBox> people;
    int crops;            // slots in use once settled
    bool wholeFrame;      // the whole frame is read every frame
    long longestWait;     // frames a crop may wait for its next read
};

const PlanCase kPlanCases[] = {
    {"nobody", {}, 0, false, 0},
    {"one small person", {PersonAt(0.3f, 0.4f, 0.15f)}, 1, false, 1},
    {"two close together share a crop", {PersonAt(0.5f, 0.4f, 0.15f), PersonAt(0.53f, 0.4f, 0.15f)}, 1, false, 1},
    {"one person too big for a crop", {PersonAt(0.5f, 0.5f, 0.8f)}, 0, true, 0},
    {"a crowd of eight",
     {PersonAt(0.08f, 0.3f, 0.12f), PersonAt(0.2f, 0.7f, 0.12f), PersonAt(0.32f, 0.3f, 0.12f),
      PersonAt(0.44f, 0.7f, 0.12f), PersonAt(0.56f, 0.3f, 0.12f), PersonAt(0.68f, 0.7f, 0.12f),
      PersonAt(0.8f, 0.3f, 0.12f), PersonAt(0.92f, 0.7f, 0.12f)},
     8, false, 4},
};

class RunPlanning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RunPlanning, SpendsTheSameRunsEveryFrameAndKeepsCropsFresh) {
    const PlanCase& row = GetParam();
    Simulation simulation;
    int scanRuns = 0;
    for (int i = 0; i < 30; ++i) {
        simulation.Step(row.people);
        ASSERT_EQ(static_cast<int>(simulation.runs.size()), kNetworkRunsPerFrame) << "frame " << i;
        if (i < 10) continue;
        bool whole = false;
        for (const PlannedRun& run : simulation.runs) {
            whole = whole || run.kind == PlannedRun::Kind::WholeFrame;
            scanRuns += run.kind == PlannedRun::Kind::Scan;
        }
        if (row.wholeFrame) {
            EXPECT_TRUE(whole) << "frame " << i;
        }
    }
    EXPECT_EQ(simulation.SlotsInUse(), row.crops);
    EXPECT_EQ(simulation.planner.WholeFramePerson(), row.wholeFrame);
    EXPECT_GT(scanRuns, 0) << "the scan always goes on";
    for (const FrameBox& person : row.people) {
        if (row.wholeFrame) continue;
        EXPECT_TRUE(simulation.InRefreshedCrop(person, row.longestWait))
            << "a person at " << person.CentreX() << ", " << person.CentreY();
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RunPlanning, ::testing::ValuesIn(kPlanCases),
                         [](const ::testing::TestParamInfo<PlanCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// The whole frame's answer is everyone's until somebody too big for a crop is followed; from
// then on it is the big person's alone (their box with a margin), and the smaller person beside
// them, whom their own crop reads, gets nothing of it (on a moving camera only an answer's own
// people count: what the network says of a facade would be carried along the pan).
TEST(RunPlanning, TheWholeFramesAnswerIsTheBigPersonsOnceOneIsFollowed) {
    Simulation simulation;
    simulation.Step({});
    const CropSlot& whole = simulation.planner.Slots()[kWholeFrameSlot];
    ASSERT_TRUE(whole.hasResult) << "the scan begins with the whole frame";
    EXPECT_EQ(whole.resultPeople.x0, 0.0f);
    EXPECT_EQ(whole.resultPeople.y0, 0.0f);
    EXPECT_EQ(whole.resultPeople.x1, 1.0f);
    EXPECT_EQ(whole.resultPeople.y1, 1.0f);

    const FrameBox big = PersonAt(0.3f, 0.5f, 0.6f), small = PersonAt(0.88f, 0.4f, 0.15f);
    for (int i = 0; i < 5; ++i) simulation.Step({big, small});
    ASSERT_TRUE(simulation.planner.WholeFramePerson());
    ASSERT_EQ(whole.refreshedFrame, simulation.frame - 1) << "read every frame";
    EXPECT_TRUE(whole.resultPeople.Contains(big));
    EXPECT_LT(whole.resultPeople.Width(), 0.5f) << "not the whole frame";
    EXPECT_LE(IntersectionArea(whole.resultPeople, small), 0.0f) << "the small person's part comes from their crop";
    EXPECT_TRUE(simulation.InRefreshedCrop(small, 1));
}

TEST(RunPlanning, CropsAreSquaresTwiceThePersonAndStaySteady) {
    Simulation simulation;
    for (int i = 0; i < 3; ++i) simulation.Step({PersonAt(0.3f, 0.4f, 0.1f)});
    const CropSlot* slot = nullptr;
    for (const CropSlot& s : simulation.planner.Slots())
        if (s.inUse) slot = &s;
    ASSERT_NE(slot, nullptr);
    const FrameBox first = slot->view;
    EXPECT_NEAR(first.Width() * kFrameWidth, first.Height() * kFrameHeight, 0.5f) << "square in pixels";
    EXPECT_NEAR(first.Height() * kFrameHeight, 2.0f * 0.1f * kFrameHeight, 2.0f) << "twice the person's height";
    // A small step inside the crop keeps it where it is.
    for (int i = 0; i < 3; ++i) simulation.Step({PersonAt(0.305f, 0.4f, 0.1f)});
    EXPECT_FLOAT_EQ(slot->view.x0, first.x0);
    EXPECT_FLOAT_EQ(slot->view.y0, first.y0);
}

TEST(RunPlanning, TheScanCoversTheFrameWithTilesHalfItsHeight) {
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    const std::vector<FrameBox>& views = planner.ScanViews();
    ASSERT_GE(views.size(), 2u);
    EXPECT_FLOAT_EQ(views[0].Area(), 1.0f) << "the whole frame first";
    for (std::size_t i = 1; i < views.size(); ++i) {
        EXPECT_NEAR(views[i].Height() * kFrameHeight, 360.0f, 0.5f);
        EXPECT_NEAR(views[i].Width() * kFrameWidth, 360.0f, 0.5f);
        EXPECT_GE(views[i].x0, -1e-6f);
        EXPECT_LE(views[i].x1, 1.0f + 1e-6f);
    }
    // Wherever a person a quarter of the frame tall stands, one tile holds them whole.
    for (float y = 0.01f; y < 1.0f; y += 0.02f)
        for (float x = 0.01f; x < 1.0f; x += 0.02f) {
            const FrameBox person = PersonAt(std::clamp(x, 0.1f, 0.9f), std::clamp(y, 0.125f, 0.875f), 0.25f);
            float most = 0.0f;
            for (std::size_t i = 1; i < views.size(); ++i) most = std::max(most, ShareInside(person, views[i]));
            EXPECT_GE(most, 0.99f) << x << ", " << y;
        }
}

// With nobody to follow, every run is the scan's: its views in order, each run marked with the
// walk it belongs to, the walk counted up as the scan starts again from the whole frame.
TEST(RunPlanning, TheScanWalksItsViewsInOrderCountingTheWalks) {
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    const std::size_t count = planner.ScanViews().size();
    std::vector<PlannedRun> runs;
    std::size_t seen = 0;
    for (long frame = 0; seen < 3 * count; ++frame) {
        planner.Plan({}, frame, runs);
        for (const PlannedRun& run : runs) {
            const std::size_t entry = seen % count;
            EXPECT_EQ(run.kind, entry == 0 ? PlannedRun::Kind::WholeFrame : PlannedRun::Kind::Scan) << seen;
            EXPECT_EQ(run.walk, static_cast<long>(seen / count)) << seen;
            EXPECT_FLOAT_EQ(run.view.x0, planner.ScanViews()[entry].x0) << seen;
            EXPECT_FLOAT_EQ(run.view.y0, planner.ScanViews()[entry].y0) << seen;
            ++seen;
        }
    }
}

// Tracks as the tracker gives them, for planning alone: person `id` at `box`, lost for `misses`
// updates.
CandidateTrack TrackAt(std::int32_t id, const FrameBox& box, int misses = 0) {
    CandidateTrack track;
    track.id = id;
    track.box = box;
    track.misses = misses;
    return track;
}

const CropSlot* SlotLedBy(const CropPlanner& planner, std::int32_t id) {
    for (int s = 0; s < kCropSlots; ++s)
        if (planner.Slots()[s].inUse && planner.Slots()[s].leadId == id) return &planner.Slots()[s];
    return nullptr;
}

// Every slot is taken: seven people alone and a pair sharing a crop, of whom the older one (id 1)
// is lost for a few updates (the tracker coasts them) and the other is seen. The pair splits:
// the one still seen keeps the crop that holds their answer, and the next reads go on refreshing
// it, while the lost one waits for a free slot.
TEST(RunPlanning, WhenAGroupSplitsThePersonStillSeenKeepsTheCrop) {
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    std::vector<CandidateTrack> tracks;
    const float xs[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.1f, 0.9f};
    for (int i = 0; i < 7; ++i) tracks.push_back(TrackAt(10 + i, PersonAt(xs[i], i < 5 ? 0.2f : 0.8f, 0.1f)));
    tracks.push_back(TrackAt(1, PersonAt(0.5f, 0.8f, 0.1f), 2));
    tracks.push_back(TrackAt(2, PersonAt(0.52f, 0.8f, 0.1f)));
    std::vector<PlannedRun> runs;
    long frame = 0;
    for (; frame < 10; ++frame) {
        planner.Plan(tracks, frame, runs);
        for (const PlannedRun& run : runs) planner.Ran(run, tracks, frame);
    }
    const CropSlot* pair = nullptr;
    for (const CropSlot& slot : planner.Slots())
        if (slot.inUse && slot.view.Contains(tracks[7].box) && slot.view.Contains(tracks[8].box)) pair = &slot;
    ASSERT_NE(pair, nullptr) << "the pair shares a crop";
    ASSERT_TRUE(pair->hasResult);

    tracks[7].box = PersonAt(0.3f, 0.8f, 0.1f);
    for (long until = frame + 5; frame < until; ++frame) {
        planner.Plan(tracks, frame, runs);
        ASSERT_TRUE(pair->inUse && pair->leadId == 2) << "frame " << frame;
        EXPECT_TRUE(pair->view.Contains(tracks[8].box)) << "frame " << frame;
        for (const PlannedRun& run : runs) planner.Ran(run, tracks, frame);
    }
    EXPECT_GE(pair->refreshedFrame, frame - 5) << "read again since the split";
}

// A kept answer moves with the person it was read with: when its group's lead changes before
// the next read (an older track walks into the group and leads it), the answer does not jump to
// the new lead.
TEST(RunPlanning, AKeptAnswerMovesWithThePersonItWasReadWith) {
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    std::vector<CandidateTrack> tracks = {TrackAt(1, PersonAt(0.2f, 0.5f, 0.1f)), TrackAt(2, PersonAt(0.5f, 0.5f, 0.1f)),
                                          TrackAt(3, PersonAt(0.53f, 0.5f, 0.1f))};
    std::vector<PlannedRun> runs;
    for (long frame = 0; frame < 4; ++frame) {
        planner.Plan(tracks, frame, runs);
        for (const PlannedRun& run : runs) planner.Ran(run, tracks, frame);
    }
    const CropSlot* slot = SlotLedBy(planner, 2);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(slot->hasResult);

    tracks[0].box = PersonAt(0.47f, 0.5f, 0.1f);
    tracks[1].box = tracks[1].box.Moved(0.004f, 0.0f);
    planner.Plan(tracks, 4, runs);
    ASSERT_EQ(SlotLedBy(planner, 1), slot) << "the three share the crop now, led by the oldest";
    float dx = 0.0f, dy = 0.0f;
    planner.AnswerShift(*slot, tracks, dx, dy);
    EXPECT_NEAR(dx, 0.004f, 1e-6f) << "the answer follows person 2, whom it was read with";
    EXPECT_FLOAT_EQ(dy, 0.0f);
}

// How far a kept answer moves: as far as its lead's box moved as a whole, each edge's movement
// taken only where both edges of that axis went the same way, by the smaller of the two.
struct AnswerShiftCase {
    const char* name;
    FrameBox now;  // the lead's box now; it was (0.4, 0.3) to (0.5, 0.6) when the answer was read
    float dx, dy;
};

const AnswerShiftCase kAnswerShiftCases[] = {
    {"still", {0.4f, 0.3f, 0.5f, 0.6f}, 0.0f, 0.0f},
    {"walked right and up", {0.43f, 0.32f, 0.53f, 0.62f}, 0.03f, 0.02f},
    {"walked left, box narrowing", {0.37f, 0.3f, 0.49f, 0.6f}, -0.01f, 0.0f},
    {"the top lost for a read", {0.4f, 0.3f, 0.5f, 0.52f}, 0.0f, 0.0f},
    {"an arm stretched out", {0.4f, 0.3f, 0.58f, 0.6f}, 0.0f, 0.0f},
    {"grown on both sides", {0.38f, 0.28f, 0.52f, 0.62f}, 0.0f, 0.0f},
    {"the field's cell row lower, both edges", {0.4f, 0.28f, 0.5f, 0.57f}, 0.0f, -0.02f},
};

class AnswerShiftTable : public ::testing::TestWithParam<AnswerShiftCase> {};

TEST_P(AnswerShiftTable, MovesWithTheLeadsBoxAsAWhole) {
    const AnswerShiftCase& row = GetParam();
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    CropSlot slot;
    slot.hasResult = true;
    slot.resultLeadId = 7;
    slot.resultMemberIds[0] = 7;
    slot.resultMemberBoxes[0] = {0.4f, 0.3f, 0.5f, 0.6f};
    slot.resultMemberCount = 1;
    float dx = 1.0f, dy = 1.0f;
    planner.AnswerShift(slot, {TrackAt(3, {0.0f, 0.0f, 0.1f, 0.1f}), TrackAt(7, row.now)}, dx, dy);
    EXPECT_NEAR(dx, row.dx, 1e-6f);
    EXPECT_NEAR(dy, row.dy, 1e-6f);
    // The lead no longer followed, or an answer read without one (the whole frame): it stays.
    planner.AnswerShift(slot, {TrackAt(3, row.now)}, dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    slot.resultMemberCount = 0;
    planner.AnswerShift(slot, {TrackAt(7, row.now)}, dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Boxes, AnswerShiftTable, ::testing::ValuesIn(kAnswerShiftCases),
                         [](const ::testing::TestParamInfo<AnswerShiftCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// [SECTION] Which tracks are people
// ---------------------------------------------------------------------------------------------

// A 64x48 field (the frame's shape) with the background's person probability `learnt` and the
// scan's evidence `seen` over the texels of `area`, nothing elsewhere.
struct SupportCase {
    const char* name;
    FrameBox box;      // the track's box
    FrameBox area;     // where the field holds the values below
    float learnt;
    float seen;
    bool confirms;
    bool cameraMoving = false;
};

// On texel edges: 3 x 19 texels, a standing person; 13 x 5, a rag on the grass; 8 x 9, a blob
// a little taller than wide (a bush, a statue's head, or a person's head), inside the frame and at
// its bottom edge.
const FrameBox kUpright{26.0f / 64, 10.0f / 48, 29.0f / 64, 29.0f / 48};
const FrameBox kFlat{6.0f / 64, 5.0f / 48, 19.0f / 64, 10.0f / 48};
const FrameBox kBlob{40.0f / 64, 20.0f / 48, 48.0f / 64, 29.0f / 48};
const FrameBox kBlobAtTheEdge{40.0f / 64, 0.0f, 48.0f / 64, 9.0f / 48};
const SupportCase kSupportCases[] = {
    {"AWalkerTheBackgroundSees", kUpright, kUpright, 0.5f, 0.0f, true},
    {"AStillPersonTheScanSees", kUpright, kUpright, 0.0f, 0.6f, true},
    {"ARagOnlyTheScanLikes", kFlat, kFlat, 0.0f, 0.9f, false},
    {"ARagTheBackgroundSees", kFlat, kFlat, 0.4f, 0.0f, true},
    {"TheScanSeesLessThanItsThreshold", kUpright, kUpright, 0.0f, 0.3f, false},
    {"TheBackgroundSeesASliver", kUpright, {26.0f / 64, 10.0f / 48, 27.0f / 64, 15.0f / 48}, 0.9f, 0.0f, false},
    {"NothingButTheCrop", kUpright, kUpright, 0.0f, 0.0f, false},
    // While the camera moves only the scan confirms, and a blob must be clearly upright (1.3 times
    // as tall as wide) unless the frame's edge cuts it.
    {"ABlobTheScanSeesOnAStillCamera", kBlob, kBlob, 0.0f, 0.6f, true},
    {"ABlobTheScanSeesWhileTheCameraMoves", kBlob, kBlob, 0.0f, 0.6f, false, true},
    {"APersonTheScanSeesWhileTheCameraMoves", kUpright, kUpright, 0.0f, 0.6f, true, true},
    {"ABlobCutByTheFramesEdgeWhileTheCameraMoves", kBlobAtTheEdge, kBlobAtTheEdge, 0.0f, 0.6f, true, true},
};

class PersonSupport : public ::testing::TestWithParam<SupportCase> {};

TEST_P(PersonSupport, AnotherViewThanTheCropsConfirmsAPerson) {
    const SupportCase& row = GetParam();
    constexpr int kWidth = 64, kHeight = 48;
    std::vector<float> field(kWidth * kHeight * 4, 0.0f), scan(kWidth * kHeight, 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
            if (u < row.area.x0 || u > row.area.x1 || v < row.area.y0 || v > row.area.y1) continue;
            field[(y * kWidth + x) * 4 + 0] = 0.9f;  // the crop's own answer: never enough alone
            field[(y * kWidth + x) * 4 + 1] = row.learnt;
            scan[y * kWidth + x] = row.seen;
        }
    EXPECT_EQ(ConfirmsPerson(field.data(), scan, kWidth, kHeight, row.box, row.cameraMoving), row.confirms);
}

INSTANTIATE_TEST_SUITE_P(Cases, PersonSupport, ::testing::ValuesIn(kSupportCases),
                         [](const ::testing::TestParamInfo<SupportCase>& info) { return std::string(info.param.name); });

// Standing still in the scene: a track the learnt background has not seen for three reads in a
// row, that stays near where it began. A walker passing in front (the background sees a person
// over the box) does not end it; straying from the start does.
TEST(StillInScene, AfterThreeUnseenReadsUntilTheTrackStrays) {
    CandidateTracker tracker;
    const FrameBox standing = PersonAt(0.4f, 0.5f, 0.3f);
    auto still = [&] { return tracker.Tracks().at(0).stillInScene; };
    tracker.Update({standing});
    const std::int32_t id = tracker.Tracks().at(0).id;
    for (int read = 0; read < 2; ++read) {
        tracker.SetBackgroundSees(id, false);
        EXPECT_FALSE(still()) << "read " << read;
        tracker.Update({standing});
    }
    tracker.SetBackgroundSees(id, false);
    EXPECT_TRUE(still());
    tracker.SetBackgroundSees(id, true);
    EXPECT_TRUE(still()) << "a walker passing in front";
    EXPECT_EQ(tracker.Tracks().at(0).unseenReads, 0);
    // Walking off, a step of a tenth of the person's height a read: still until the centre is
    // more than 0.3 of the box's size from where the track began.
    float x = 0.4f;
    int steps = 0;
    while (still() && steps < 20) {
        x += 0.1f * 0.3f * kFrameHeight / kFrameWidth;
        tracker.Update({PersonAt(x, 0.5f, 0.3f)});
        tracker.SetBackgroundSees(id, true);
        ++steps;
    }
    const CandidateTrack& track = tracker.Tracks().at(0);
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 8);
    EXPECT_GT(Distance(track.box, track.firstBox), 0.3f * std::max(track.box.Width(), track.box.Height()));
    // Unseen again, far from where it began: it walks on, not still.
    for (int read = 0; read < 4; ++read) tracker.SetBackgroundSees(id, false);
    EXPECT_FALSE(still());
}

// Each person of a kept answer, where they are now and how far their part moved: the box now
// widened by 0.3 of its larger extent (as a crop's people are), the shift as the lead's (AnswerShift), none for somebody
// standing still in the scene; people no longer followed are left out.
TEST(RunPlanning, EachPersonOfAKeptAnswerMovesWithTheirOwnBox) {
    CropPlanner planner;
    planner.SetFrameSize(kFrameWidth, kFrameHeight);
    std::vector<CandidateTrack> tracks = {TrackAt(1, PersonAt(0.5f, 0.5f, 0.2f)), TrackAt(2, PersonAt(0.53f, 0.5f, 0.2f)),
                                          TrackAt(3, PersonAt(0.47f, 0.5f, 0.2f))};
    tracks[2].stillInScene = true;
    std::vector<PlannedRun> runs;
    planner.Plan(tracks, 0, runs);
    for (const PlannedRun& run : runs) planner.Ran(run, tracks, 0);
    const CropSlot* slot = SlotLedBy(planner, 1);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->resultMemberCount, 3) << "the three share one crop";

    // 1 walks right, 2 is lost, 3 stands in the scene but its box is dragged down a little.
    tracks[0].box = tracks[0].box.Moved(0.02f, 0.0f);
    tracks.erase(tracks.begin() + 1);
    tracks[1].box = tracks[1].box.Moved(0.0f, -0.01f);
    FrameBox places[kSlotMembers];
    float dx[kSlotMembers], dy[kSlotMembers];
    bool still[kSlotMembers];
    ASSERT_EQ(planner.MemberShifts(*slot, tracks, places, dx, dy, still), 2);
    for (int m = 0; m < 2; ++m) {
        const FrameBox& box = tracks[m].box;
        const float margin = 0.3f * std::max(box.Width() * kFrameWidth, box.Height() * kFrameHeight);
        EXPECT_NEAR(places[m].x0, box.x0 - margin / kFrameWidth, 1e-6f) << m;
        EXPECT_NEAR(places[m].y0, box.y0 - margin / kFrameHeight, 1e-6f) << m;
        EXPECT_NEAR(places[m].x1, box.x1 + margin / kFrameWidth, 1e-6f) << m;
        EXPECT_NEAR(places[m].y1, box.y1 + margin / kFrameHeight, 1e-6f) << m;
    }
    EXPECT_NEAR(dx[0], 0.02f, 1e-6f);
    EXPECT_NEAR(dy[0], 0.0f, 1e-6f);
    EXPECT_FALSE(still[0]);
    EXPECT_EQ(dx[1], 0.0f);
    EXPECT_EQ(dy[1], 0.0f) << "standing still in the scene: their part stays";
    EXPECT_TRUE(still[1]);
}

TEST(PersonSupportMemory, APersonUntilTheMemoryRunsOut) {
    CandidateTrack track;
    EXPECT_FALSE(CountsAsPerson(track, 0, 48)) << "never confirmed";
    track.supportedAt = 10;
    EXPECT_TRUE(CountsAsPerson(track, 10, 48));
    EXPECT_TRUE(CountsAsPerson(track, 58, 48));
    EXPECT_FALSE(CountsAsPerson(track, 59, 48));
}

// A ghost: what the learnt background keys where somebody learnt into the scene stood.
struct GhostCase {
    const char* name;
    float network, learnt;  // over the track's box in the field
    int updates;            // reads since the track began
    float moved;            // how far its box moved sideways since it began, in box heights
    bool ghost;
};

const GhostCase kGhostCases[] = {
    {"AnEmptyPlaceTheBackgroundKeys", 0.0f, 0.6f, 10, 0.0f, true},
    {"ItShiftsALittleAsTheCellsFlicker", 0.05f, 0.6f, 10, 0.05f, true},
    {"TooYoungToTell", 0.0f, 0.6f, 4, 0.0f, false},
    {"AFarWalkerTheNetworkMisses", 0.0f, 0.6f, 10, 0.5f, false},
    {"ThePersonTheNetworkSees", 0.5f, 0.6f, 10, 0.0f, false},
    {"NothingKeyed", 0.0f, 0.1f, 10, 0.0f, false},
};

class GhostJudgement : public ::testing::TestWithParam<GhostCase> {};

TEST_P(GhostJudgement, AStillPlaceOnlyTheBackgroundKeysIsAGhost) {
    const GhostCase& row = GetParam();
    constexpr int kWidth = 64, kHeight = 48;
    CandidateTrack track;
    track.updates = row.updates;
    track.firstBox = kUpright;
    track.box = kUpright.Moved(row.moved * kUpright.Height(), 0.0f);
    std::vector<float> field(kWidth * kHeight * 4, 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            field[(y * kWidth + x) * 4 + 0] = row.network;
            field[(y * kWidth + x) * 4 + 1] = row.learnt;
        }
    EXPECT_EQ(IsGhost(field.data(), kWidth, kHeight, track), row.ghost);
}

INSTANTIATE_TEST_SUITE_P(Cases, GhostJudgement, ::testing::ValuesIn(kGhostCases),
                         [](const ::testing::TestParamInfo<GhostCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// [SECTION] The camera's shift
// ---------------------------------------------------------------------------------------------

// A smooth random texture (sums of sines) shifted by (dx, dy) texels, with an optional block
// that moves on its own.
std::vector<float> Texture(int width, int height, float dx, float dy, float blockX = -1.0f) {
    std::vector<float> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) - dx, v = static_cast<float>(y) - dy;
            float value = 0.5f + 0.15f * std::sin(0.21f * u + 0.4f) * std::cos(0.17f * v) +
                          0.1f * std::sin(0.07f * u - 0.13f * v) + 0.08f * std::cos(0.33f * v + 0.05f * u);
            if (blockX >= 0.0f && x >= blockX && x < blockX + 20 && y >= 30 && y < 60) value = 0.1f;
            pixels[static_cast<std::size_t>(y) * width + x] = value;
        }
    return pixels;
}

struct ShiftCase {
    const char* name;
    float dx, dy;
    float blockBefore, blockAfter;  // a person-sized block walking (or -1)
};

const ShiftCase kShiftCases[] = {
    {"still", 0.0f, 0.0f, -1.0f, -1.0f},
    {"slow pan", 0.4f, 0.0f, -1.0f, -1.0f},
    {"pan and tilt", 2.3f, -1.6f, -1.0f, -1.0f},
    {"fast pan", -3.7f, 0.5f, -1.0f, -1.0f},
    {"still camera, someone walking", 0.0f, 0.0f, 100.0f, 104.0f},
};

class PictureShiftEstimate : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(PictureShiftEstimate, FindsTheWholePicturesShift) {
    const ShiftCase& row = GetParam();
    constexpr int kWidth = 256, kHeight = 144;
    std::vector<float> scratch;
    const PictureShift shift = EstimateShift(Texture(kWidth, kHeight, 0.0f, 0.0f, row.blockBefore),
                                             Texture(kWidth, kHeight, row.dx, row.dy, row.blockAfter), kWidth, kHeight, 4,
                                             scratch);
    ASSERT_TRUE(shift.found);
    EXPECT_NEAR(shift.dx, row.dx, 0.1f);
    EXPECT_NEAR(shift.dy, row.dy, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureShiftEstimate, ::testing::ValuesIn(kShiftCases),
                         [](const ::testing::TestParamInfo<ShiftCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(PictureShiftEstimate, AFlatPictureSaysNothing) {
    const std::vector<float> flat(256 * 144, 0.5f);
    std::vector<float> scratch;
    EXPECT_FALSE(EstimateShift(flat, flat, 256, 144, 4, scratch).found);
}

}  // namespace
