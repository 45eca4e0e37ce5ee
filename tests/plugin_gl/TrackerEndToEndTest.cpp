// The tracker following synthetic performers with a matte through the whole plug-in: after a
// few frames there is one track per separated person, each smoothed box lies within one cell
// of the person's true box, and a person who leaves fades out and is removed while the others
// keep their ids. Then which field the tracker reads for each "Blob Source" and "Scope".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "FakePoseSource.h"
#include "SyntheticCrowd.h"
#include "effects/Qelt_Tessivaline.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using ffglhost::synth::FigureCanvas;
using ffglhost::synth::PersonBox;
using ffglhost::synth::PersonPose;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

class TrackerEndToEnd : public vyrtest::GlTest {};

TEST_F(TrackerEndToEnd, FollowsSeparatedPeopleAndLetsOneLeave) {
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.people = 3;
    settings.seed = 11;
    settings.seconds = 6.0;
    const ffglhost::synth::PeopleScene scene(settings);
    // One pose of each person, taken while they are in the scene (people enter over time).
    std::vector<PersonPose> poses;
    for (double t = 0.0; t < settings.seconds && poses.size() < 3; t += 0.25) {
        std::vector<PersonPose> now;
        scene.posesAt(t, now);
        for (const PersonPose& pose : now) {
            const bool known = std::any_of(poses.begin(), poses.end(), [&](const PersonPose& p) { return p.id == pose.id; });
            if (!pose.capsules.empty() && !known) poses.push_back(pose);
        }
    }
    ASSERT_EQ(poses.size(), 3u);

    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    headless::HostFramebuffer output(kWidth, kHeight);
    FigureCanvas canvas(kWidth, kHeight);
    std::vector<PersonBox> boxes;

    // Three people a third of the picture apart; from frame 30 the third walks out to the right.
    auto frame = [&](int index) {
        canvas.clear();
        boxes.clear();
        for (int person = 0; person < 3; ++person) {
            double centre = kWidth * (0.18 + 0.32 * person);
            if (person == 2 && index >= 30) centre += 12.0 * (index - 29);
            PersonBox box;
            if (canvas.draw(vyrtest::PlacedAt(poses[static_cast<std::size_t>(person)], centre), box)) boxes.push_back(box);
        }
        headless::InputTexture input(vyrtest::ToUpload(canvas), kWidth, kHeight);
        EXPECT_EQ(vyrtest::RunFrame(effect, input, output, index / 30.0), FF_SUCCESS);
        glFinish();  // lets the non-blocking read-back complete by the next frame
        input.release();
    };

    for (int index = 0; index < 25; ++index) frame(index);
    const auto& tracks = effect.GetTracker().Tracks();
    ASSERT_EQ(tracks.size(), 3u);
    ASSERT_EQ(boxes.size(), 3u);
    // One cell of the 120 x 67 grid, plus the half-pixel of the picture's own edge.
    const float cellX = 1.0f / 120.0f + 0.5f / kWidth, cellY = 1.0f / 67.0f + 0.5f / kHeight;
    std::vector<int> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& track = tracks[i];
        // Tracks are in creation order; find this track's person by its box centre.
        const float centreX = (track.smoothed[0] + track.smoothed[2]) / 2;
        const PersonBox* person = nullptr;
        for (const PersonBox& box : boxes)
            if (std::abs((box.x + box.width / 2.0f) / kWidth - centreX) < 0.1f) person = &box;
        ASSERT_NE(person, nullptr) << "track " << track.id;
        const float x0 = static_cast<float>(person->x) / kWidth;
        const float x1 = static_cast<float>(person->x + person->width) / kWidth;
        const float y1 = 1.0f - static_cast<float>(person->y) / kHeight;
        const float y0 = 1.0f - static_cast<float>(person->y + person->height) / kHeight;
        EXPECT_NEAR(track.smoothed[0], x0, cellX) << "track " << track.id << " left";
        EXPECT_NEAR(track.smoothed[2], x1, cellX) << "track " << track.id << " right";
        EXPECT_NEAR(track.smoothed[1], y0, cellY) << "track " << track.id << " bottom";
        EXPECT_NEAR(track.smoothed[3], y1, cellY) << "track " << track.id << " top";
        EXPECT_GT(track.alpha, 0.95f);
        ids.push_back(track.id);
    }

    for (int index = 25; index < 75; ++index) frame(index);
    ASSERT_EQ(tracks.size(), 2u) << "the person who left is gone";
    EXPECT_EQ(tracks[0].id, ids[0]);
    EXPECT_EQ(tracks[1].id, ids[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    effect.StopGL();
    output.release();
}


// ---- which field the tracker reads, by "Blob Source" and "Scope"

// An opaque dark picture (luma 0.1, so the alpha matte covers everything) with two bright
// rectangles: A stands still, B slides right by 3 pixels a frame.
constexpr int kStillX0 = 32, kStillX1 = 96, kStillY0 = 36, kStillY1 = 144;
constexpr int kMovingWidth = 40, kMovingStartX = 190, kMovingStep = 3, kMovingY0 = 54, kMovingY1 = 126;

std::vector<std::uint8_t> SourcePicture(int frame) {
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4);
    const int movingX0 = kMovingStartX + kMovingStep * frame;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const bool still = x >= kStillX0 && x < kStillX1 && y >= kStillY0 && y < kStillY1;
            const bool moving = x >= movingX0 && x < movingX0 + kMovingWidth && y >= kMovingY0 && y < kMovingY1;
            std::uint8_t* p = &picture[(std::size_t(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = (still || moving) ? 230 : 26;
            p[3] = 255;
        }
    return picture;
}

struct SourceCase {
    const char* name;
    float blobSource;  // 0 Motion, 1 Bright, 2 Person
    float scope;       // 0 Full Frame, 1 Person
    bool findsStill, findsMoving, findsWholeFrame;
};

const SourceCase kSourceCases[] = {
    // The luma channel of the mask field: both rectangles, exactly where they are.
    {"BrightReadsTheLuma", 1.0f, 1.0f, true, true, false},
    {"BrightIgnoresScope", 1.0f, 0.0f, true, true, false},
    // The matte covers the whole frame: one region, everything.
    {"PersonReadsTheMatte", 2.0f, 1.0f, false, false, true},
    // Only what moves.
    {"MotionReadsTheMotionTrail", 0.0f, 1.0f, false, true, false},
    {"PersonUnderFullFrameFallsBackToMotion", 2.0f, 0.0f, false, true, false},
};

class TrackerSources : public vyrtest::GlTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(TrackerSources, DetectTheRegionsOfTheChosenField) {
    const SourceCase& c = GetParam();
    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    vyrtest::SetParam(effect, "Blob_Source", c.blobSource);
    vyrtest::SetParam(effect, "Scope", c.scope);
    headless::HostFramebuffer output(kWidth, kHeight);
    constexpr int kFrames = 12;
    for (int frame = 0; frame < kFrames; ++frame) {
        headless::InputTexture input(SourcePicture(frame), kWidth, kHeight);
        EXPECT_EQ(vyrtest::RunFrame(effect, input, output, frame / 30.0), FF_SUCCESS);
        glFinish();  // the read-back is complete by the next frame
        input.release();
    }
    const std::vector<vyrfx::BlobDetection>& found = effect.GetHeldDetections();
    std::string listing;
    for (const auto& d : found)
        listing += " (" + std::to_string(d.x0) + ", " + std::to_string(d.y0) + ", " + std::to_string(d.x1) + ", " +
                   std::to_string(d.y1) + ")";
    SCOPED_TRACE("detections:" + listing);

    // One cell of the 120 x 67 grid, plus the half-pixel of the picture's own edge.
    const float cellX = 1.0f / 120.0f + 0.5f / kWidth, cellY = 1.0f / 67.0f + 0.5f / kHeight;
    const auto near = [&](const vyrfx::BlobDetection& d, float x0, float y0, float x1, float y1) {
        return std::abs(d.x0 - x0) <= cellX && std::abs(d.x1 - x1) <= cellX && std::abs(d.y0 - y0) <= cellY &&
               std::abs(d.y1 - y1) <= cellY;
    };
    const auto centreWithin = [](const vyrfx::BlobDetection& d, float x0, float y0, float x1, float y1) {
        const float cx = (d.x0 + d.x1) / 2, cy = (d.y0 + d.y1) / 2;
        return cx > x0 && cx < x1 && cy > y0 && cy < y1;
    };
    const float w = kWidth, h = kHeight;
    const bool still = std::any_of(found.begin(), found.end(), [&](const auto& d) {
        return c.findsStill ? near(d, kStillX0 / w, kStillY0 / h, kStillX1 / w, kStillY1 / h)
                            : centreWithin(d, kStillX0 / w, kStillY0 / h, kStillX1 / w, kStillY1 / h);
    });
    // Where B has been over the clip (a motion trail lags behind it).
    const float sweptX0 = kMovingStartX / w, sweptX1 = (kMovingStartX + kMovingStep * kFrames + kMovingWidth) / w;
    const bool moving = std::any_of(found.begin(), found.end(), [&](const auto& d) {
        return centreWithin(d, sweptX0, kMovingY0 / h, sweptX1, kMovingY1 / h);
    });
    const bool whole = std::any_of(found.begin(), found.end(), [&](const auto& d) { return near(d, 0, 0, 1, 1); });
    EXPECT_EQ(still, c.findsStill) << "the still rectangle";
    EXPECT_EQ(moving, c.findsMoving) << "the moving rectangle";
    EXPECT_EQ(whole, c.findsWholeFrame) << "the whole frame";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    effect.StopGL();
    output.release();
}

INSTANTIATE_TEST_SUITE_P(BlobSource, TrackerSources, ::testing::ValuesIn(kSourceCases),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace

// ---- landmarks through the whole plug-in, from a fake pose source

// An opaque person-sized rectangle on a transparent picture: one tracked person. With "Pose" at
// "Network" the tracker asks the source for their crop around their box, and once the answer is
// back the skeleton is drawn between the answered landmarks, far from where the box geometry
// puts its bones; with "Box" the source is never asked for anything.
TEST_F(TrackerEndToEnd, ThePoseSourceReadsTheTrackedPersonsCropAndTheSkeletonFollowsItsLandmarks) {
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "Network" : "Box");
        Qelt_Tessivaline effect;
        auto owned = std::make_unique<vyrtest::FakePoseSource>();
        vyrtest::FakePoseSource& source = *owned;
        effect.SetPoseSource(std::move(owned));
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
        vyrtest::SetParam(effect, "Pose", network ? 1.0f : 0.0f);
        vyrtest::SetParam(effect, "Skeleton", 1.0f);
        vyrtest::SetParam(effect, "Inertia", 0.0f);
        // The body: x 120..200, y 20..160 of 320 x 180.
        std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4, 0);
        for (std::uint32_t y = 20; y < 160; ++y)
            for (std::uint32_t x = 120; x < 200; ++x)
                for (int c = 0; c < 4; ++c) picture[(std::size_t(y) * kWidth + x) * 4 + c] = c == 3 ? 255 : 120;
        // Landmarks: a forearm along a diagonal across the box's left half, nothing else seen.
        vyrtest::FakeBody body;
        body.visibility.fill(-3.0f);
        const auto place = [&](int i, float u, float v) {
            body.points[2 * i] = u;
            body.points[2 * i + 1] = v;
            body.visibility[i] = 3.0f;
        };
        place(13, 0.40f, 0.30f);  // elbow
        place(15, 0.55f, 0.75f);  // wrist
        source.bodies[1] = body;

        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < 16; ++frame) {
            EXPECT_EQ(vyrtest::RunFrame(effect, input, output, frame / 60.0), FF_SUCCESS);
            glFinish();  // the tracker's read-back is complete by the next frame
        }
        const vyrtest::FloatImage image{int(kWidth), int(kHeight), output.readFloat()};
        const auto white = [&](float u, float v) {
            const auto p = image.at(int(u * kWidth), int(v * kHeight));
            return p[0] > 0.8f && p[1] > 0.8f && p[2] > 0.8f;
        };
        // On the box geometry's spine, between neck and hip, well away from the forearm.
        EXPECT_EQ(white(0.5f, 0.65f), !network) << "the box geometry's spine";
        if (!network) {
            EXPECT_EQ(source.prepareCalls, 0) << "Box mode must not make the source's programs";
            EXPECT_TRUE(source.requests.empty());
        } else {
            ASSERT_FALSE(source.requests.empty());
            ASSERT_EQ(effect.GetTracker().Tracks().size(), 1u);
            EXPECT_EQ(source.requests[0].trackId, effect.GetTracker().Tracks()[0].id);
            // Around the box (80 x 140 pixels, within a cell of the rectangle): 1.25 x 140 wide,
            // centred on it.
            const vyrfx::PoseCrop& crop = source.requests[0].crop;
            EXPECT_NEAR(crop.side, 1.25f * 140.0f, 1.25f * 2.0f * 180.0f / 67.0f);
            EXPECT_NEAR(crop.left + 0.5f * crop.side, 160.0f, 3.0f);
            EXPECT_NEAR(crop.bottom + 0.5f * crop.side, 90.0f, 3.0f);
            // The forearm drawn where the landmarks put it.
            EXPECT_TRUE(white(0.475f, 0.525f)) << "the forearm's midpoint";
            EXPECT_TRUE(effect.GetPoseTracker().Find(effect.GetTracker().Tracks()[0].id)->Present());
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        effect.StopGL();
        EXPECT_EQ(source.releaseCalls, 1);
        input.release();
        output.release();
    }
}
