// Body landmarks for the tracked people, kept per track id beside the tracks: which person's
// crop the pose network reads next (a fixed number of runs a frame, those who waited longest
// first), where that crop lies, and the answers, stored relative to the person's box at the
// time of their run so that between runs the landmarks move and scale with the tracked box.
// Plain C++: the network is reached through a PoseSource, and nothing here waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tracker/BlobTracker.h"
#include "tracker/PoseSource.h"

namespace vyrfx {

// Pose runs started per frame at most: one run of the landmark network takes 60 to 95 ms on
// llvmpipe with two threads (bench/pose/pose_bench), about half of the effect's whole 1280x720
// frame there; with one a frame that frame is 1.4 to 1.5 times Box mode's (pose_frame_bench),
// and a second would pass twice.
constexpr int kPoseRunsPerFrame = 1;
// A person is read only while the effect draws overlays for them: box at least this high (the
// picture is 1 high).
constexpr float kPoseMinBoxHeight = 0.04f;
// The crop around a person without landmarks: centred on their box, this many times its
// larger side (in picture pixels) wide.
constexpr float kPoseBoxCropScale = 1.25f;
// With landmarks, the crop follows the body as the network's own pipeline does: centred on the
// body centre, a square twice the centre's distance from the scale point, grown by 1.25.
constexpr float kPoseLandmarkCropScale = 2.0f * 1.25f;
// ... held between these multiples of the box's crop, against an answer gone astray.
constexpr float kPoseLandmarkCropMin = 0.5f;
constexpr float kPoseLandmarkCropMax = 2.0f;
// A run whose answer has not come back after this many frames is given up (its read failed),
// so that the person can be read again.
constexpr int kPoseAnswerTimeoutFrames = 12;
// A pose flag at or above this means the crop holds a person.
constexpr float kPosePresentFlag = 0.5f;

struct TrackPose {
    std::int32_t id = 0;
    bool answered = false;  // a run's answer has come back
    float flag = 0.0f;      // the latest answer's pose flag
    // Per landmark, its place relative to the box of the latest answered run: 0 at the box's
    // left (bottom) edge, 1 at its right (top) edge.
    std::array<float, 2 * kPoseLandmarks> relative{};
    std::array<float, kPoseLandmarks> visibility{};  // logits
    std::array<float, kPoseLandmarks> presence{};    // logits
    int waited = 0;       // frames drawn since the last run was started (or since the track began)
    bool pending = false;  // a run was started and its answer has not come back
    int pendingFrames = 0;
    std::array<float, 4> runBox{};  // the person's box when the pending run was started
    float runWidth = 0.0f, runHeight = 0.0f;  // the picture's size then, pixels

    bool Present() const { return answered && flag >= kPosePresentFlag; }
};

// A person's landmarks where they are now: points in picture uv (0..1, origin bottom-left),
// moved and scaled with their current box.
struct PoseNow {
    bool present = false;  // landmarks exist and the latest answer's flag is at least 0.5
    float flag = 0.0f;
    std::array<float, 2 * kPoseBodyPoints> points{};
    std::array<float, kPoseBodyPoints> visibility{};  // logits
};

class PoseTracker {
public:
    PoseTracker() {
        poses.reserve(kMaxBlobs);
        candidates.reserve(kMaxBlobs);
    }

    // One frame, after the tracks were updated. Forgets the people whose tracks ended and
    // collects the answers that came back. Without `wanted` (Box mode) it then drops every
    // person's landmarks. When `wanted` and the source is ready, it starts up to
    // kPoseRunsPerFrame runs for the people the effect draws overlays for, those who waited
    // longest first (on a tie the older track). `picture` is what the runs read; the boxes are
    // in its uv.
    void Update(const std::vector<BlobTrack>& tracks, PoseSource* source, const PoseSourcePicture& picture,
                bool wanted);
    // The crop a run for `track` reads now, in picture pixels (`pose` may be null: none yet).
    static PoseCrop CropFor(const BlobTrack& track, const TrackPose* pose, float pictureWidth, float pictureHeight);
    // Landmark `i` of `pose` in picture uv for the person's current box.
    static void PointNow(const TrackPose& pose, const float box[4], int i, float& u, float& v);

    const TrackPose* Find(std::int32_t id) const;
    // The landmarks of the person with track `track`, where they are now (present false when
    // the person has none).
    PoseNow Now(const BlobTrack& track) const;
    const std::vector<TrackPose>& Poses() const { return poses; }
    // Runs started in the last Update.
    int RunsStarted() const { return runsStarted; }

private:
    TrackPose* FindMutable(std::int32_t id);
    void Accept(const PoseResult& result);

    std::vector<TrackPose> poses;  // in the tracks' order
    std::vector<int> candidates;   // reused each frame
    int runsStarted = 0;
};

}  // namespace vyrfx
