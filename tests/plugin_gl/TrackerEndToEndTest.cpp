// The tracker following synthetic performers with a matte through the whole plug-in: after a
// few frames there is one track per separated person, each smoothed box lies within one cell
// of the person's true box, and a person who leaves fades out and is removed while the others
// keep their ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "SyntheticCrowd.h"
#include "effects/Qelt_Tessivaline.h"
#include "headless/HostFramebuffer.h"
#include "headless/InputTexture.h"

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

}  // namespace
