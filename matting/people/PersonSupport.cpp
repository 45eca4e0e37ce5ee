#include "matting/people/PersonSupport.h"

#include <algorithm>
#include <cmath>

namespace matting {

namespace {

// The trusted background confirms a person where its mean person probability over the box
// reaches this: a walker's box is about half covered by what the background sees of them.
constexpr double kBackgroundSupport = 0.2;
// The scan confirms one where its mean evidence over the box reaches the candidates' own
// threshold, and a small box is at least as tall as it is wide (the field keeps the frame's
// shape): the stones and rags the network likes lie flat, standing and walking people do not. A
// box a third of the frame's height or more is a person the whole frame or a tile sees at the
// scale the network knows best, in whatever pose.
constexpr double kScanSupport = 0.35;
constexpr float kUprightAspect = 1.0f;
// While the camera moves, a box not cut by the frame's edge (within this share of it) is upright
// from this aspect on: a standing or walking person's box is half again as tall as wide or more.
// Measured on four panning composites of ours: mean IoU 0.706 against 0.687 at 1.0 (a square
// blob in an aerial view's trees is no longer carried along the pan); 0.69 at 1.2 and 0.66 at
// 1.25 (the tilt's walker lost: each scene swings by tenths with small changes, the mean less);
// without the edge's exception 0.70, the diagonal pan's walker, who comes in at the bottom edge,
// confirmed later (0.51 against 0.59 there).
constexpr float kMovingUprightAspect = 1.3f;
constexpr float kEdge = 0.01f;
constexpr float kLargeHeight = 1.0f / 3.0f;

// A ghost: at least this many reads old, its centre within this share of its size of where it
// began, the background's mean person probability over it at least kBackgroundSupport and the
// network's at most this.
constexpr int kGhostReads = 8;
constexpr float kGhostStill = 0.15f;
constexpr double kGhostNetwork = 0.15;

struct BoxMeans {
    double network = 0.0, learnt = 0.0, seen = 0.0;
};

BoxMeans MeansOver(const float* field, const std::vector<float>* scan, int width, int height, const FrameBox& box) {
    const int x0 = std::clamp(static_cast<int>(std::floor(box.x0 * width)), 0, width - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil(box.x1 * width)), x0 + 1, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(box.y0 * height)), 0, height - 1);
    const int y1 = std::clamp(static_cast<int>(std::ceil(box.y1 * height)), y0 + 1, height);
    BoxMeans sums;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            sums.network += field[i * 4];
            sums.learnt += field[i * 4 + 1];
            if (scan) sums.seen += (*scan)[i];
        }
    const double texels = static_cast<double>(x1 - x0) * (y1 - y0);
    return {sums.network / texels, sums.learnt / texels, sums.seen / texels};
}

}  // namespace

bool IsGhost(const float* field, int width, int height, const CandidateTrack& track) {
    if (width <= 0 || height <= 0 || track.updates < kGhostReads) return false;
    const float size = std::max(track.box.Width(), track.box.Height());
    const float moved = std::hypot(track.box.CentreX() - track.firstBox.CentreX(), track.box.CentreY() - track.firstBox.CentreY());
    if (moved > kGhostStill * size) return false;
    const BoxMeans means = MeansOver(field, nullptr, width, height, track.box);
    return means.learnt >= kBackgroundSupport && means.network <= kGhostNetwork;
}

bool ConfirmsPerson(const float* field, const std::vector<float>& scan, int width, int height, const FrameBox& box,
                    bool cameraMoving) {
    if (width <= 0 || height <= 0 || scan.size() < static_cast<std::size_t>(width) * height) return false;
    const BoxMeans means = MeansOver(field, &scan, width, height, box);
    const bool cut = box.x0 <= kEdge || box.y0 <= kEdge || box.x1 >= 1.0f - kEdge || box.y1 >= 1.0f - kEdge;
    const float aspect = cameraMoving && !cut ? kMovingUprightAspect : kUprightAspect;
    const bool upright = box.Height() >= kLargeHeight ||
                         box.Height() * static_cast<float>(height) >= aspect * box.Width() * static_cast<float>(width);
    return means.learnt >= kBackgroundSupport || (upright && means.seen >= kScanSupport);
}

bool BackgroundSees(const float* field, int width, int height, const FrameBox& box) {
    if (width <= 0 || height <= 0) return false;
    return MeansOver(field, nullptr, width, height, box).learnt >= kBackgroundSupport;
}

bool CountsAsPerson(const CandidateTrack& track, long read, long memory) {
    return track.supportedAt >= 0 && read - track.supportedAt <= memory;
}

}  // namespace matting
