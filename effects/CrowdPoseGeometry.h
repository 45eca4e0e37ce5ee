// The crowd effect's overlays fitted to a person's body landmarks ("Pose" at "Network"): the
// skeleton's fifteen joints, which of its twelve bones are seen, the face box around the face,
// and where a hand or a foot is for the object boxes; worked out once a frame on the processor
// and handed to the main pass as one row of a small float texture per person.
//
// Joints are named as the box geometry names them, "left" being the picture's left: for a
// person facing the camera that is their right side, so the left joints take the landmarks of
// the person's right (12 shoulder, 14 elbow, 16 wrist, 24 hip, 26 knee, 28 ankle).
#pragma once

#include <array>
#include <cstdint>

#include "tracker/PoseTracker.h"

namespace vyrfx {

enum CrowdJoint {
    kJointHead,  // the nose
    kJointNeck,  // between the shoulders
    kJointHip,   // between the hips
    kJointShoulderL,
    kJointShoulderR,
    kJointElbowL,
    kJointElbowR,
    kJointHandL,  // wrists
    kJointHandR,
    kJointHipL,
    kJointHipR,
    kJointKneeL,
    kJointKneeR,
    kJointFootL,  // ankles
    kJointFootR,
    kCrowdJoints
};

// The twelve bones, in the box geometry's order, as pairs of joints.
constexpr int kCrowdBones = 12;
constexpr int kCrowdBoneEnds[kCrowdBones][2] = {
    {kJointHead, kJointNeck},       {kJointNeck, kJointHip},        {kJointShoulderL, kJointShoulderR},
    {kJointShoulderL, kJointElbowL}, {kJointElbowL, kJointHandL},   {kJointShoulderR, kJointElbowR},
    {kJointElbowR, kJointHandR},    {kJointHipL, kJointHipR},       {kJointHipL, kJointKneeL},
    {kJointKneeL, kJointFootL},     {kJointHipR, kJointKneeR},      {kJointKneeR, kJointFootR}};

// The face box's half-width k (half-height 1.15 k) holds the head: the face landmarks' half
// extent across, times 1.3 (the ears lie just inside the head's sides), or their half extent
// up and down, times 3 (eyes to mouth span about a third of the head), whichever is larger; held
// between these shares of the person's box height.
constexpr float kFaceFromWidth = 1.3f;
constexpr float kFaceFromHeight = 3.0f;
constexpr float kFaceMinShare = 0.02f;
constexpr float kFaceMaxShare = 0.5f;

// Per person (P space: the picture 1 high, aspect wide, origin bottom-left).
struct CrowdPoseLayout {
    bool posed = false;  // landmarks present: the overlays follow them
    std::array<float, 2 * kCrowdJoints> joints{};
    std::uint32_t jointsSeen = 0;  // bit j: joint j visible (both ends of a midpoint)
    std::uint32_t bonesSeen = 0;   // bit b: both ends of bone b visible
    bool face = false;             // a visible face landmark: the face box follows them
    float faceCentre[2] = {0, 0};
    float faceHalf[2] = {0, 0};
    float skeletonBounds[4] = {1e9f, 1e9f, -1e9f, -1e9f};  // around the visible joints (empty: none)
    // Around everything the landmarks place (face box, every hand and foot box, the visible
    // joints), the tags' strip above the boxes included; empty when not posed.
    float reach[4] = {1e9f, 1e9f, -1e9f, -1e9f};
};

// The layout of a person with box `box` (picture uv) and landmarks `pose`, drawn with the
// picture `aspect` (width / height) wide.
CrowdPoseLayout CrowdPoseLayoutFor(const PoseNow& pose, const float box[4], float aspect);

// The main pass's texture: one row of kCrowdPoseTexels RGBA32F texels per uploaded person.
//   0: (posed, bones seen, joints seen, face) as floats (the masks are whole numbers)
//   1: face box centre and half-size
//   2: skeleton bounds (x0, y0, x1, y1)
//   3 + j / 2: joint j in .xy (j even) or .zw (j odd)
constexpr int kCrowdPoseTexels = 3 + (kCrowdJoints + 1) / 2;
constexpr int kCrowdPoseRows = kMaxBlobs;
void CrowdPoseRow(const CrowdPoseLayout& layout, float* row);

}  // namespace vyrfx
