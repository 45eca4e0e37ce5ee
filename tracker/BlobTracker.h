// Following detections from frame to frame as up to sixteen tracks with stable ids, smoothed
// boxes and fades. Plain C++, testable without GL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tracker/BlobAnalysis.h"

namespace vyrfx {

struct BlobTrack {
    float smoothed[4] = {0, 0, 0, 0};  // x0, y0, x1, y1: the box the shader sees
    float target[4] = {0, 0, 0, 0};    // the box of the detection last matched
    float alpha = 0.0f;
    float area = 0.0f;
    float age = 0.0f;
    std::int32_t id = 0;
    std::int32_t missed = 0;
};

// A detection matches a track only when the box centres are closer than this (field uv).
constexpr float kMatchDistance = 0.12f;
// A track fades out after this many consecutive updates without a match ...
constexpr int kMissesBeforeFade = 3;
// ... and is removed once it is fainter than this.
constexpr float kRemovalAlpha = 0.02f;
// Opacity moves this fraction of the way to its goal per update.
constexpr float kAlphaRate = 0.2f;
// Age grows by one 60 Hz frame per update, whatever the real frame rate.
constexpr float kAgeStep = 0.016666668f;

class BlobTracker {
public:
    // One update: greedy matching (older tracks choose first), new tracks for the rest (at
    // most 16 in all), easing by "Blob_Smooth", fading, and removal of faded lost tracks.
    void Update(const std::vector<BlobDetection>& detections, float blobSmooth);

    const std::vector<BlobTrack>& Tracks() const { return tracks; }
    std::int32_t NextId() const { return nextId; }

    // The shader's view: per track (oldest first) its smoothed box and (alpha, id, area, age);
    // entries past the count are zero. Answers the count.
    int FillUniforms(std::array<float, 4 * kMaxBlobs>& boxes, std::array<float, 4 * kMaxBlobs>& infos) const;

private:
    std::vector<BlobTrack> tracks;
    std::int32_t nextId = 1;
    std::array<bool, kMaxBlobs> used{};
};

}  // namespace vyrfx
