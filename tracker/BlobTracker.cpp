/*
 * Keeps tracks in creation order and advances them once per Update: match, add, ease, fade, erase.
 * That order is what lets older tracks choose first, and it is also the slot order FillUniforms
 * writes. Both the appending of new tracks and the stable erase preserve it.
 */
#include "tracker/BlobTracker.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

void BlobTracker::Update(const std::vector<BlobDetection>& detections, float blobSmooth) {
    // Detections beyond kMaxBlobs are ignored; `used` has just that many flags.
    const std::size_t count = std::min(detections.size(), static_cast<std::size_t>(kMaxBlobs));
    used.fill(false);

    for (BlobTrack& track : tracks) {
        // Measures from the target, not the smoothed box, so the lag of easing cannot spoil a
        // match.
        const float px = (track.target[0] + track.target[2]) * 0.5f;
        const float py = (track.target[1] + track.target[3]) * 0.5f;
        int best = -1;
        // Starting at the limit makes one comparison do both jobs: a centre 0.10 away is accepted,
        // one 0.13 away never is.
        float bestDistance = kMatchDistance;
        for (std::size_t d = 0; d < count; ++d) {
            if (used[d]) continue;
            const BlobDetection& detection = detections[d];
            const float dx = (detection.x0 + detection.x1) * 0.5f - px;
            const float dy = (detection.y0 + detection.y1) * 0.5f - py;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance < bestDistance) {  // strictly nearer: on a tie the earlier detection stays
                bestDistance = distance;
                best = static_cast<int>(d);
            }
        }
        if (best < 0) {
            // The target stays, so a lost track can still be matched again near its last place,
            // even while fading.
            ++track.missed;
            continue;
        }
        const BlobDetection& match = detections[static_cast<std::size_t>(best)];
        track.target[0] = match.x0;
        track.target[1] = match.y0;
        track.target[2] = match.x1;
        track.target[3] = match.y1;
        track.area = match.area;
        track.missed = 0;
        used[static_cast<std::size_t>(best)] = true;
    }

    // Lost tracks hold their slots until erased, so with a full list a new detection gets no track
    // yet.
    for (std::size_t d = 0; d < count && tracks.size() < static_cast<std::size_t>(kMaxBlobs); ++d) {
        if (used[d]) continue;
        const BlobDetection& detection = detections[d];
        BlobTrack track;
        const float box[4] = {detection.x0, detection.y0, detection.x1, detection.y1};
        // Both boxes start at the detection, so a new track fades in on the spot instead of
        // sliding in from the origin.
        std::copy(box, box + 4, track.smoothed);
        std::copy(box, box + 4, track.target);
        track.area = detection.area;
        track.id = nextId++;
        tracks.push_back(track);
    }

    // 0.7 at "Blob_Smooth" 0, 0.08 at 1: the share of the remaining way the box moves.
    const float ease = 0.7f - 0.62f * blobSmooth;
    for (BlobTrack& track : tracks) {
        // With blobSmooth 0.5 the ease is 0.39, so an edge 0.2 from its target moves 0.078 in this
        // update.
        for (int i = 0; i < 4; ++i) track.smoothed[i] += (track.target[i] - track.smoothed[i]) * ease;
        // The fourth miss in a row starts the fade. From alpha 1 it runs 0.8, 0.64 and so on,
        // dropping below kRemovalAlpha on the 18th fading update.
        const float goal = track.missed > kMissesBeforeFade ? 0.0f : 1.0f;
        track.alpha += (goal - track.alpha) * kAlphaRate;
        track.age += kAgeStep;
    }

    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [](const BlobTrack& t) { return t.missed > kMissesBeforeFade && t.alpha < kRemovalAlpha; }),
                 tracks.end());
}

int BlobTracker::FillUniforms(std::array<float, 4 * kMaxBlobs>& boxes, std::array<float, 4 * kMaxBlobs>& infos) const {
    boxes.fill(0.0f);
    infos.fill(0.0f);
    const int count = static_cast<int>(std::min(tracks.size(), static_cast<std::size_t>(kMaxBlobs)));
    for (int i = 0; i < count; ++i) {
        const BlobTrack& track = tracks[static_cast<std::size_t>(i)];
        std::copy(track.smoothed, track.smoothed + 4, boxes.begin() + 4 * i);
        infos[4 * i + 0] = track.alpha;
        // A float holds whole numbers exactly up to 16777216, so ids stay distinct in the shader
        // up to there.
        infos[4 * i + 1] = static_cast<float>(track.id);
        infos[4 * i + 2] = track.area;
        infos[4 * i + 3] = track.age;
    }
    return count;
}

}  // namespace vyrfx
