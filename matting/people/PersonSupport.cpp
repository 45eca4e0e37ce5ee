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
constexpr float kLargeHeight = 1.0f / 3.0f;

}  // namespace

bool ConfirmsPerson(const float* field, const std::vector<float>& scan, int width, int height, const FrameBox& box) {
    if (width <= 0 || height <= 0 || scan.size() < static_cast<std::size_t>(width) * height) return false;
    const int x0 = std::clamp(static_cast<int>(std::floor(box.x0 * width)), 0, width - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil(box.x1 * width)), x0 + 1, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(box.y0 * height)), 0, height - 1);
    const int y1 = std::clamp(static_cast<int>(std::ceil(box.y1 * height)), y0 + 1, height);
    double learnt = 0.0, seen = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            learnt += field[i * 4 + 1];
            seen += scan[i];
        }
    const double texels = static_cast<double>(x1 - x0) * (y1 - y0);
    const bool upright = box.Height() >= kLargeHeight ||
                         box.Height() * static_cast<float>(height) >= kUprightAspect * box.Width() * static_cast<float>(width);
    return learnt >= kBackgroundSupport * texels || (upright && seen >= kScanSupport * texels);
}

bool CountsAsPerson(const CandidateTrack& track, long read, long memory) {
    return track.supportedAt >= 0 && read - track.supportedAt <= memory;
}

}  // namespace matting
