#include "matting/people/CandidateTracker.h"

#include <algorithm>
#include <cmath>

namespace matting {

namespace {

// A track claims a region when at least this share of its predicted box lies inside it, or the
// region's centre is within this many of the track's own sizes of the predicted centre (a
// person who changed shape or speed).
constexpr float kClaimShare = 0.3f;
constexpr float kClaimReach = 0.6f;
// How far the box and the velocity move towards what the region says, per update.
constexpr float kBoxEasing = 0.6f;
constexpr float kVelocityEasing = 0.4f;
// A lost track coasts this many updates before it is dropped; its speed fades meanwhile.
constexpr int kMissesBeforeDrop = 6;
constexpr float kCoastDamping = 0.7f;
// A region mostly inside a track's box is part of that person (a crop that sees only a part of
// them, a limb split off by the threshold), not someone new.
constexpr float kPartOfTrackShare = 0.7f;
// A track stands still in the scene after this many reads in a row unseen by the learnt
// background, while its centre stays within this share of its size of where it began.
constexpr int kUnseenReadsToStill = 3;
constexpr float kStillStray = 0.3f;

float CentreDistance(const FrameBox& a, const FrameBox& b) {
    return std::hypot(a.CentreX() - b.CentreX(), a.CentreY() - b.CentreY());
}

bool Claims(const FrameBox& predicted, const FrameBox& region) {
    if (ShareInside(predicted, region) >= kClaimShare) return true;
    const float size = std::max(predicted.Width(), predicted.Height());
    return CentreDistance(predicted, region) <= kClaimReach * size;
}

}  // namespace

void CandidateTracker::Follow(CandidateTrack& track, const FrameBox& region) {
    const float oldX = track.box.CentreX(), oldY = track.box.CentreY();
    const FrameBox& from = track.box;
    track.box = {from.x0 + kBoxEasing * (region.x0 - from.x0), from.y0 + kBoxEasing * (region.y0 - from.y0),
                 from.x1 + kBoxEasing * (region.x1 - from.x1), from.y1 + kBoxEasing * (region.y1 - from.y1)};
    // The box was already moved by the prediction: what the region adds corrects the velocity.
    const float movedX = track.box.CentreX() - oldX + track.velocityX;
    const float movedY = track.box.CentreY() - oldY + track.velocityY;
    track.velocityX += kVelocityEasing * (movedX - track.velocityX);
    track.velocityY += kVelocityEasing * (movedY - track.velocityY);
}

void CandidateTracker::HoldInside(CandidateTrack& track, const FrameBox& region) {
    // Keeps the predicted box, moved (not resized) so that it lies inside the shared region
    // where it fits.
    FrameBox& box = track.box;
    float dx = 0.0f, dy = 0.0f;
    if (box.Width() <= region.Width()) dx = std::max(region.x0 - box.x0, 0.0f) + std::min(region.x1 - box.x1, 0.0f);
    if (box.Height() <= region.Height()) dy = std::max(region.y0 - box.y0, 0.0f) + std::min(region.y1 - box.y1, 0.0f);
    box = box.Moved(dx, dy);
}

void CandidateTracker::Update(const std::vector<FrameBox>& regions) {
    // Prediction: every track moves on by its velocity.
    for (CandidateTrack& track : tracks) track.box = track.box.Moved(track.velocityX, track.velocityY);

    // Each track claims the region it overlaps most (older tracks first, as they come).
    claimedBy.assign(regions.size(), 0);
    regionOf.assign(tracks.size(), -1);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        float best = 0.0f;
        for (std::size_t r = 0; r < regions.size(); ++r) {
            if (!Claims(tracks[t].box, regions[r])) continue;
            const float score = ShareInside(tracks[t].box, regions[r]) + ShareInside(regions[r], tracks[t].box) +
                                1.0f / (1.0f + 10.0f * CentreDistance(tracks[t].box, regions[r]));
            if (score > best) {
                best = score;
                regionOf[t] = static_cast<int>(r);
            }
        }
        if (regionOf[t] >= 0) ++claimedBy[regionOf[t]];
    }

    for (std::size_t t = 0; t < tracks.size(); ++t) {
        CandidateTrack& track = tracks[t];
        ++track.updates;
        const int r = regionOf[t];
        if (r < 0) {
            ++track.misses;
            track.shared = false;
            track.velocityX *= kCoastDamping;
            track.velocityY *= kCoastDamping;
            continue;
        }
        track.misses = 0;
        track.shared = claimedBy[r] > 1;
        if (track.shared)
            HoldInside(track, regions[r]);
        else
            Follow(track, regions[r]);
    }
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [](const CandidateTrack& track) { return track.misses > kMissesBeforeDrop; }),
                 tracks.end());

    // New people: regions nobody claimed that are not a part of someone followed already;
    // the largest first, while there is room.
    fresh.clear();
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (claimedBy[r] > 0) continue;
        bool part = false;
        for (const CandidateTrack& track : tracks) part = part || ShareInside(regions[r], track.box) >= kPartOfTrackShare;
        if (!part) fresh.push_back(r);
    }
    std::stable_sort(fresh.begin(), fresh.end(),
                     [&](std::size_t a, std::size_t b) { return regions[a].Area() > regions[b].Area(); });
    for (std::size_t r : fresh) {
        if (static_cast<int>(tracks.size()) >= kMaxCandidateTracks) break;
        CandidateTrack track;
        track.id = nextId++;
        track.box = regions[r];
        track.firstBox = regions[r];
        tracks.push_back(track);
    }
}

void CandidateTracker::Support(std::int32_t id, long read) {
    for (CandidateTrack& track : tracks)
        if (track.id == id) track.supportedAt = read;
}

void CandidateTracker::SetBackgroundSees(std::int32_t id, bool sees) {
    for (CandidateTrack& track : tracks) {
        if (track.id != id) continue;
        track.unseenReads = sees ? 0 : track.unseenReads + 1;
        const float size = std::max(track.box.Width(), track.box.Height());
        if (CentreDistance(track.box, track.firstBox) > kStillStray * size)
            track.stillInScene = false;
        else if (track.unseenReads >= kUnseenReadsToStill)
            track.stillInScene = true;
    }
}

void CandidateTracker::Shift(float dx, float dy) {
    for (CandidateTrack& track : tracks) {
        track.box = track.box.Moved(dx, dy);
        track.firstBox = track.firstBox.Moved(dx, dy);
    }
}

void CandidateTracker::Clear() { tracks.clear(); }

const CandidateTrack* CandidateTracker::Find(std::int32_t id) const {
    for (const CandidateTrack& track : tracks)
        if (track.id == id) return &track;
    return nullptr;
}

}  // namespace matting
