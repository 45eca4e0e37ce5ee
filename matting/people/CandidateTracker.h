// Following the people the candidate field shows from one read to the next, with steady boxes:
// each track predicts where its person went (constant velocity), claims the region it overlaps,
// and eases its box towards it. Where two people walk into one region (a crossing, a group),
// the region is shared: each track keeps its own predicted box, held inside the region, so that
// both come out on the right side when the region splits again. Plain C++, testable without GL.
#pragma once

#include <cstdint>
#include <vector>

#include "matting/people/FrameBox.h"

namespace matting {

struct CandidateTrack {
    std::int32_t id = 0;
    FrameBox box;                  // the smoothed box
    FrameBox firstBox;             // its box when it began (moved with the camera since)
    float velocityX = 0.0f;        // frame units per update
    float velocityY = 0.0f;
    int misses = 0;                // updates in a row without a region
    int updates = 0;               // updates since the track began
    bool shared = false;           // its region held another track too in the last update
    long supportedAt = -1;         // the last read that confirmed it as a person (see Support), or -1
    int unseenReads = 0;           // reads in a row in which the learnt background saw no one over it
    // Standing still where the learnt background took them into the scene: unseen by it for a
    // few reads and never far from where the track began, until it strays (see
    // SetBackgroundSees). A walker passing in front does not end it.
    bool stillInScene = false;
};

// At most this many people are followed at once.
constexpr int kMaxCandidateTracks = 16;

class CandidateTracker {
public:
    // One update from the regions of a read-back field (boxes in frame coordinates).
    void Update(const std::vector<FrameBox>& regions);
    // Records that read `read` confirmed track `id` as a person: what made its region (often a
    // crop's answer, which the zoomed-in network gives rags and signs too) was seen by another
    // view as well.
    void Support(std::int32_t id, long read);
    // Records whether the learnt background saw a person over track `id`'s box at the last read,
    // and whether the track stands still in the scene.
    void SetBackgroundSees(std::int32_t id, bool sees);
    // Moves every track by a shift of the whole picture (a moving camera), in frame units.
    void Shift(float dx, float dy);
    void Clear();

    const std::vector<CandidateTrack>& Tracks() const { return tracks; }
    const CandidateTrack* Find(std::int32_t id) const;

private:
    void Follow(CandidateTrack& track, const FrameBox& region);
    void HoldInside(CandidateTrack& track, const FrameBox& region);

    std::vector<CandidateTrack> tracks;
    std::vector<int> claimedBy;   // per region: how many tracks claim it
    std::vector<int> regionOf;    // per track: the region it claims, or -1
    std::vector<std::size_t> fresh;  // regions for new tracks (kept to reuse its memory)
    std::int32_t nextId = 1;
};

}  // namespace matting
