#include "effects/CrowdTrackReach.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

namespace {
// An empty rectangle: no point lies inside it.
constexpr float kEmpty[4] = {1.0f, 1.0f, -1.0f, -1.0f};
// Extra room against the rounding of the shader's own arithmetic (float against double here).
constexpr double kRoundingSlack = 1e-5;

float Fract(float x) { return x - std::floor(x); }

// The first component of the shader's hash32, in single precision as the shader works.
float HashX(float px, float py) {
    float qx = Fract(px * 0.1031f), qy = Fract(py * 0.1030f), qz = Fract(px * 0.0973f);
    const float d = qx * (qy + 33.33f) + qy * (qx + 33.33f) + qz * (qz + 33.33f);
    qx += d;
    qy += d;
    qz += d;
    return Fract((qx + qy) * qz);
}
}  // namespace

bool CrowdIdMayShowObjectBox(float id) {
    const float h = HashX(id, 2.0f);
    return Fract(7.0f * h + 0.31f) >= 0.64f || Fract(7.0f * h + 0.62f) >= 0.94f;
}

std::array<float, 4 * kCrowdReachSlots> CrowdTrackReaches(const float* boxes, const float* infos, int count,
                                                          float width, float height,
                                                          const CrowdOverlaySwitches& switches,
                                                          const CrowdPoseLayout* poses) {
    std::array<float, 4 * kCrowdReachSlots> reaches{};
    for (int i = 0; i < kCrowdReachSlots; ++i) std::copy(kEmpty, kEmpty + 4, &reaches[4 * i]);
    const double aspect = static_cast<double>(width) / std::max(static_cast<double>(height), 1.0);
    for (int i = 0; i < std::min(count, kCrowdReachSlots); ++i) {
        const float* box = boxes + 4 * i;
        const double loX = box[0] * aspect, loY = box[1], hiX = box[2] * aspect, hiY = box[3];
        const double szX = hiX - loX, szY = hiY - loY;
        if (!(szY >= 0.04 - kRoundingSlack)) continue;
        const double w = std::abs(szX);
        // Every box and tag centre lies inside the person's box; what can stick out sideways is
        // half a box less the least distance of its centre from the box's side: the face box's
        // half-width less 0.425 of the width, an object box's (0.06 of the height at most) less
        // 0.15 of the width. Tags rise 0.012 above a box top, which lies below the person's top.
        const double faceOut = switches.boxes ? std::clamp(0.16 * szX, 0.05 * szY, 0.12 * szY) - 0.425 * w : 0.0;
        const bool objects = switches.objectBoxes && CrowdIdMayShowObjectBox(infos[4 * i + 1]);
        const double objectOut = objects ? 0.06 * szY - 0.15 * w : 0.0;
        const double side = std::max({faceOut, objectOut, 0.0}) + kRoundingSlack;
        const double top = (switches.labels ? 0.012 : 0.0) + kRoundingSlack;
        reaches[4 * i + 0] = static_cast<float>(std::min(loX, hiX) - side);
        reaches[4 * i + 1] = static_cast<float>(loY - kRoundingSlack);
        reaches[4 * i + 2] = static_cast<float>(std::max(loX, hiX) + side);
        reaches[4 * i + 3] = static_cast<float>(hiY + top);
        const CrowdPoseLayout* pose = poses ? &poses[i] : nullptr;
        if (pose && pose->posed && pose->reach[0] <= pose->reach[2]) {
            reaches[4 * i + 0] = std::min(reaches[4 * i + 0], static_cast<float>(pose->reach[0] - kRoundingSlack));
            reaches[4 * i + 1] = std::min(reaches[4 * i + 1], static_cast<float>(pose->reach[1] - kRoundingSlack));
            reaches[4 * i + 2] = std::max(reaches[4 * i + 2], static_cast<float>(pose->reach[2] + kRoundingSlack));
            reaches[4 * i + 3] = std::max(reaches[4 * i + 3], static_cast<float>(pose->reach[3] + kRoundingSlack));
        }
    }
    return reaches;
}

}  // namespace vyrfx
