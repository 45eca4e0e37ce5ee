/*
 * Schedules pose runs for tracked people and keeps their landmarks attached to moving boxes.
 * Update matches the entries to the tracks, takes answers, then starts runs for those who waited
 * longest. Each run remembers the box and picture size it started with; Accept uses them to store
 * landmarks relative to that box, and PointNow maps them onto the current one. Now and CropFor
 * both read landmarks through that mapping.
 */
#include "tracker/PoseTracker.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

namespace {
// Answers taken in one frame at most: a source answers at most one per run started, and runs
// are started a few a frame, so this only guards against a source that never stops answering.
constexpr int kMaxAnswersPerFrame = 64;

bool BoxDrawn(const BlobTrack& track) { return track.smoothed[3] - track.smoothed[1] >= kPoseMinBoxHeight; }
}  // namespace

// For a box of 0.4 to 0.6 by 0.2 to 0.8 in a 1280 x 720 picture, the sides are 256 and 432 pixels,
// so the crop is 540 wide with its corner at (370, 90). With landmarks 100 pixels apart the side
// would be 250, which the lower limit raises to 270.
PoseCrop PoseTracker::CropFor(const BlobTrack& track, const TrackPose* pose, float pictureWidth, float pictureHeight) {
    const float* box = track.smoothed;
    const float width = (box[2] - box[0]) * pictureWidth, height = (box[3] - box[1]) * pictureHeight;
    const float boxSide = kPoseBoxCropScale * std::max(std::abs(width), std::abs(height));
    float cx = (box[0] + box[2]) * 0.5f * pictureWidth, cy = (box[1] + box[3]) * 0.5f * pictureHeight;
    float side = boxSide;
    if (pose && pose->Present()) {
        float u = 0, v = 0, su = 0, sv = 0;
        PointNow(*pose, box, kPoseCentrePoint, u, v);
        PointNow(*pose, box, kPoseScalePoint, su, sv);
        // Measured in pixels, because a uv step covers different lengths across and up unless the
        // picture is square.
        const float dx = (su - u) * pictureWidth, dy = (sv - v) * pictureHeight;
        cx = u * pictureWidth;
        cy = v * pictureHeight;
        side = std::clamp(kPoseLandmarkCropScale * std::sqrt(dx * dx + dy * dy), kPoseLandmarkCropMin * boxSide,
                          kPoseLandmarkCropMax * boxSide);
    }
    side = std::max(side, 1.0f);
    return {cx - 0.5f * side, cy - 0.5f * side, side};
}

// Relative places are not clamped: a landmark outside the box at run time stays outside it in
// proportion.
void PoseTracker::PointNow(const TrackPose& pose, const float box[4], int i, float& u, float& v) {
    u = box[0] + pose.relative[2 * i] * (box[2] - box[0]);
    v = box[1] + pose.relative[2 * i + 1] * (box[3] - box[1]);
}

TrackPose* PoseTracker::FindMutable(std::int32_t id) {
    for (TrackPose& pose : poses)
        if (pose.id == id) return &pose;
    return nullptr;
}

const TrackPose* PoseTracker::Find(std::int32_t id) const {
    for (const TrackPose& pose : poses)
        if (pose.id == id) return &pose;
    return nullptr;
}

void PoseTracker::Accept(const PoseResult& result) {
    TrackPose* pose = FindMutable(result.trackId);
    // The track ended, or its run was given up: the box it was read for is gone.
    if (!pose || !pose->pending) return;
    // Cleared before the size checks, so that an unusable answer still lets the person be read
    // again; earlier landmarks are then kept.
    pose->pending = false;
    pose->pendingFrames = 0;
    const float* box = pose->runBox.data();
    const float boxWidth = box[2] - box[0], boxHeight = box[3] - box[1];
    // Written as negated comparisons so that NaN is turned away along with zero.
    if (!(std::abs(boxWidth) > 0.0f) || !(std::abs(boxHeight) > 0.0f) || !(pose->runWidth > 0.0f) ||
        !(pose->runHeight > 0.0f))
        return;
    const float scale = result.crop.side / kPoseInputSide;
    // Landmark y runs down from the crop's top, picture y runs up. With bottom 90 and side 540 the
    // top is 630; y = 128 lies 270 pixels below it, at 360, which is v = 0.5 in a 720 high
    // picture.
    const float top = result.crop.bottom + result.crop.side;
    for (int i = 0; i < kPoseLandmarks; ++i) {
        const PoseLandmark& landmark = result.landmarks[static_cast<std::size_t>(i)];
        const float u = (result.crop.left + landmark.x * scale) / pose->runWidth;
        const float v = (top - landmark.y * scale) / pose->runHeight;
        pose->relative[2 * i] = (u - box[0]) / boxWidth;
        pose->relative[2 * i + 1] = (v - box[1]) / boxHeight;
        pose->visibility[i] = landmark.visibility;
        pose->presence[i] = landmark.presence;
    }
    pose->flag = result.flag;
    pose->answered = true;
}

void PoseTracker::Update(const std::vector<BlobTrack>& tracks, PoseSource* source, const PoseSourcePicture& picture,
                         bool wanted) {
    runsStarted = 0;
    // Follow the tracks: the people whose tracks ended are forgotten, new ones start waiting.
    poses.erase(std::remove_if(poses.begin(), poses.end(),
                               [&tracks](const TrackPose& pose) {
                                   return std::none_of(tracks.begin(), tracks.end(), [&pose](const BlobTrack& t) {
                                       return t.id == pose.id;
                                   });
                               }),
                poses.end());
    for (const BlobTrack& track : tracks)
        if (!Find(track.id)) {
            TrackPose pose;
            pose.id = track.id;
            poses.push_back(pose);
        }

    if (source) {
        PoseResult result;
        for (int n = 0; n < kMaxAnswersPerFrame && source->Poll(result); ++n) Accept(result);
    }
    if (!wanted) {  // Box mode keeps no landmarks; answers still on their way are dropped
        poses.clear();
        return;
    }
    // Runs after the answers were taken, so one arriving in this update still counts. A run is
    // given up on the 13th update after its start.
    for (TrackPose& pose : poses)
        if (pose.pending && ++pose.pendingFrames > kPoseAnswerTimeoutFrames) {
            pose.pending = false;
            pose.pendingFrames = 0;
        }

    // Who may be read: drawn, and not waiting for an answer; the longest wait first, then the
    // older track (tracks are in creation order).
    candidates.clear();
    for (int t = 0; t < static_cast<int>(tracks.size()); ++t) {
        const TrackPose* pose = Find(tracks[static_cast<std::size_t>(t)].id);
        if (BoxDrawn(tracks[static_cast<std::size_t>(t)]) && pose && !pose->pending) candidates.push_back(t);
    }
    // The stable sort keeps equal waits in track order. Find cannot return null here, as only
    // tracks with an entry became candidates.
    std::stable_sort(candidates.begin(), candidates.end(), [this, &tracks](int a, int b) {
        return Find(tracks[static_cast<std::size_t>(a)].id)->waited > Find(tracks[static_cast<std::size_t>(b)].id)->waited;
    });

    // Asked even when nobody can be read this frame, so the source can get ready in advance.
    const bool canRun = source && picture.width > 0 && picture.height > 0 && source->Prepare(picture);
    for (int t : candidates) {
        if (!canRun || runsStarted >= kPoseRunsPerFrame) break;
        const BlobTrack& track = tracks[static_cast<std::size_t>(t)];
        TrackPose* pose = FindMutable(track.id);
        const PoseCrop crop = CropFor(track, pose, float(picture.width), float(picture.height));
        // A refusal changes nothing in the entry, so the person's wait keeps growing and they keep
        // their place.
        if (!source->Request(picture, crop, track.id)) break;
        pose->pending = true;
        pose->pendingFrames = 0;
        pose->waited = -1;  // counted up to 0 below
        // The track goes on moving until the answer returns, so Accept needs this copy of the box.
        std::copy(track.smoothed, track.smoothed + 4, pose->runBox.begin());
        pose->runWidth = float(picture.width);
        pose->runHeight = float(picture.height);
        ++runsStarted;
    }
    // Counts people with a pending run too, but not those whose box is too small, who keep the
    // wait they had.
    for (const BlobTrack& track : tracks)
        if (BoxDrawn(track)) ++FindMutable(track.id)->waited;
}

PoseNow PoseTracker::Now(const BlobTrack& track) const {
    PoseNow now;
    const TrackPose* pose = Find(track.id);
    // An answer with a low flag still fills the points; only `present` tells the two apart.
    if (!pose || !pose->answered) return now;
    now.present = pose->Present();
    now.flag = pose->flag;
    for (int i = 0; i < kPoseBodyPoints; ++i) {
        PointNow(*pose, track.smoothed, i, now.points[2 * i], now.points[2 * i + 1]);
        now.visibility[i] = pose->visibility[i];
    }
    return now;
}

}  // namespace vyrfx
