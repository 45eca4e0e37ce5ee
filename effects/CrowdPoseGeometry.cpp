/*
 * Turns one person's pose landmarks into a drawable layout, then flattens that layout into a row
 * of floats. CrowdPoseLayoutFor first places the joints and marks which are seen; bones and
 * skeleton bounds follow from those marks, and the face box comes from the face landmarks. The
 * reach goes last because it encloses all of these. CrowdPoseRow packs everything but the reach.
 */
#include "effects/CrowdPoseGeometry.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

namespace {
// Landmark numbers of the network's body points.
constexpr int kNose = 0;
constexpr int kLastFacePoint = 10;
// Index 0 is picture left, so `side` can be added to the ...L joint numbers below; each L and R
// pair must stay adjacent and in this order.
constexpr int kShoulder[2] = {12, 11};  // [picture left, picture right] for a person facing the camera
constexpr int kElbow[2] = {14, 13};
constexpr int kWrist[2] = {16, 15};
constexpr int kHip[2] = {24, 23};
constexpr int kKnee[2] = {26, 25};
constexpr int kAnkle[2] = {28, 27};

// The box geometry's object boxes: half-sizes as shares of the person's height, and the strip
// the tags take above a box.
constexpr float kFootBoxHalf[2] = {0.05f, 0.035f};
constexpr float kHandBoxHalf[2] = {0.06f, 0.07f};
constexpr float kTagHeight = 0.012f;

// sigmoid(logit) >= 0.5.
bool Visible(float logit) { return logit >= 0.0f; }

// `rect` is min x, min y, max x, max y. An empty one starts inverted, as faceBounds does, so the
// first point sets all four edges.
void Grow(float rect[4], float x0, float y0, float x1, float y1) {
    rect[0] = std::min(rect[0], x0);
    rect[1] = std::min(rect[1], y0);
    rect[2] = std::max(rect[2], x1);
    rect[3] = std::max(rect[3], y1);
}

// The tag strip is added at the larger y only, and is not scaled by the person's height.
void GrowByBox(float rect[4], const float* centre, float hx, float hy) {
    Grow(rect, centre[0] - hx, centre[1] - hy, centre[0] + hx, centre[1] + hy + kTagHeight);
}
}  // namespace

CrowdPoseLayout CrowdPoseLayoutFor(const PoseNow& pose, const float box[4], float aspect) {
    CrowdPoseLayout layout;
    if (!pose.present) return layout;
    layout.posed = true;
    const float height = box[3] - box[1];

    // Scaling x by the aspect puts both axes in one unit: at 16:9, x = 0.5 becomes 0.889.
    const auto point = [&](int i, float* out) {
        out[0] = pose.points[2 * i] * aspect;
        out[1] = pose.points[2 * i + 1];
    };
    const auto seen = [&](int i) { return Visible(pose.visibility[i]); };
    // The position is written even when a landmark is unseen, so readers must check the joint's
    // bit first. Passing the same landmark twice gives that landmark itself.
    const auto setJoint = [&](int joint, int a, int b) {  // the midpoint of landmarks a and b
        float pa[2], pb[2];
        point(a, pa);
        point(b, pb);
        layout.joints[2 * joint] = 0.5f * (pa[0] + pb[0]);
        layout.joints[2 * joint + 1] = 0.5f * (pa[1] + pb[1]);
        if (seen(a) && seen(b)) layout.jointsSeen |= 1u << joint;
    };
    setJoint(kJointHead, kNose, kNose);
    setJoint(kJointNeck, kShoulder[0], kShoulder[1]);
    setJoint(kJointHip, kHip[0], kHip[1]);
    for (int side = 0; side < 2; ++side) {
        setJoint(kJointShoulderL + side, kShoulder[side], kShoulder[side]);
        setJoint(kJointElbowL + side, kElbow[side], kElbow[side]);
        setJoint(kJointHandL + side, kWrist[side], kWrist[side]);
        setJoint(kJointHipL + side, kHip[side], kHip[side]);
        setJoint(kJointKneeL + side, kKnee[side], kKnee[side]);
        setJoint(kJointFootL + side, kAnkle[side], kAnkle[side]);
    }
    for (int b = 0; b < kCrowdBones; ++b)
        if ((layout.jointsSeen >> kCrowdBoneEnds[b][0] & 1u) && (layout.jointsSeen >> kCrowdBoneEnds[b][1] & 1u))
            layout.bonesSeen |= 1u << b;
    for (int j = 0; j < kCrowdJoints; ++j)
        if (layout.jointsSeen >> j & 1u) {
            const float* p = &layout.joints[2 * j];
            Grow(layout.skeletonBounds, p[0], p[1], p[0], p[1]);
        }

    // One visible face landmark is enough: the spread is then zero and the clamp below gives the
    // smallest face size.
    float faceBounds[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = kNose; i <= kLastFacePoint; ++i) {
        if (!seen(i)) continue;
        float p[2];
        point(i, p);
        Grow(faceBounds, p[0], p[1], p[0], p[1]);
        layout.face = true;
    }
    if (layout.face) {
        const float ex = 0.5f * (faceBounds[2] - faceBounds[0]), ey = 0.5f * (faceBounds[3] - faceBounds[1]);
        // The larger estimate wins, so a face whose landmarks lie close together sideways still
        // gets its size from their height.
        const float k = std::clamp(std::max(kFaceFromWidth * ex, kFaceFromHeight * ey), kFaceMinShare * height,
                                   kFaceMaxShare * height);
        layout.faceCentre[0] = 0.5f * (faceBounds[0] + faceBounds[2]);
        layout.faceCentre[1] = 0.5f * (faceBounds[1] + faceBounds[3]);
        layout.faceHalf[0] = k;
        layout.faceHalf[1] = 1.15f * k;
    }

    // Needs the finished skeleton bounds. For a height of 0.5, a foot box reaches 0.025 to each
    // side, 0.0175 down and 0.0295 up, tag strip included.
    std::copy(layout.skeletonBounds, layout.skeletonBounds + 4, layout.reach);
    if (layout.face) GrowByBox(layout.reach, layout.faceCentre, layout.faceHalf[0], layout.faceHalf[1]);
    for (int side = 0; side < 2; ++side) {
        if (layout.jointsSeen >> (kJointFootL + side) & 1u)
            GrowByBox(layout.reach, &layout.joints[2 * (kJointFootL + side)], kFootBoxHalf[0] * height,
                      kFootBoxHalf[1] * height);
        if (layout.jointsSeen >> (kJointHandL + side) & 1u)
            GrowByBox(layout.reach, &layout.joints[2 * (kJointHandL + side)], kHandBoxHalf[0] * height,
                      kHandBoxHalf[1] * height);
    }
    return layout;
}

// `row` must have room for 4 * kCrowdPoseTexels floats. Clearing it first leaves row[0] at 0 for a
// person without a pose.
void CrowdPoseRow(const CrowdPoseLayout& layout, float* row) {
    std::fill(row, row + 4 * kCrowdPoseTexels, 0.0f);
    if (!layout.posed) return;
    row[0] = 1.0f;
    // The masks are stored as numbers, not bit patterns: bits 0 and 2 give 5.0. A float holds them
    // exactly up to 24 bits.
    row[1] = static_cast<float>(layout.bonesSeen);
    row[2] = static_cast<float>(layout.jointsSeen);
    row[3] = layout.face ? 1.0f : 0.0f;
    row[4] = layout.faceCentre[0];
    row[5] = layout.faceCentre[1];
    row[6] = layout.faceHalf[0];
    row[7] = layout.faceHalf[1];
    std::copy(layout.skeletonBounds, layout.skeletonBounds + 4, row + 8);
    // Joint j lands at 12 + 2j, two joints to a texel.
    std::copy(layout.joints.begin(), layout.joints.end(), row + 12);
}

}  // namespace vyrfx
