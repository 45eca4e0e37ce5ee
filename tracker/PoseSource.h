// Where a tracked person's body landmarks come from: a pose landmark network run on a square
// crop of the picture around them. The tracker asks for runs and collects the answers; it never
// waits for one. A run's answer comes back a frame or more later, tagged with the track id and
// the crop it was read for, so that the tracker can place it in the picture as it was then.
//
// Coordinates. A crop is a square of the picture in its pixels: x to the right from the
// picture's left edge, y up from its bottom row (GL's orientation, the same as the input
// texture's pixels, whose picture starts at the texture's bottom left). It may reach past the
// picture's edges. Landmarks are answered as the network gives them: in the pixels of its
// square input (0 .. kPoseInputSide), x to the right from the crop's left edge, y down from
// the crop's top edge.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>

namespace vyrfx {

// Points the network answers: 0-32 the body (0-10 the face, 11/12 shoulders, 13/14 elbows,
// 15/16 wrists, 23/24 hips, 25/26 knees, 27/28 ankles; odd numbers the person's left), 33 the
// body centre and 34 a point whose distance from it gives the body's scale, 35-38 unused here.
constexpr int kPoseLandmarks = 39;
constexpr int kPoseBodyPoints = 33;
constexpr int kPoseCentrePoint = 33;
constexpr int kPoseScalePoint = 34;
// The side of the network's square input, in its pixels.
constexpr float kPoseInputSide = 256.0f;

struct PoseCrop {
    float left = 0.0f;    // picture pixels from its left edge
    float bottom = 0.0f;  // picture pixels from its bottom row
    float side = 1.0f;    // the square's side, picture pixels
};

struct PoseLandmark {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // input pixels: x right, y down from the crop's top
    float visibility = 0.0f;             // logit: sigmoid >= 0.5 means visible
    float presence = 0.0f;               // logit: sigmoid >= 0.5 means inside the crop
};

// One run's answer, as read back.
struct PoseResult {
    std::int32_t trackId = 0;
    PoseCrop crop;
    std::array<PoseLandmark, kPoseLandmarks> landmarks{};
    float flag = 0.0f;  // probability that a person is in the crop (>= 0.5: present)
};

// The picture a run reads: a texture whose picture covers `width` x `height` pixels from its
// bottom-left corner (the rest of a larger texture is not read).
struct PoseSourcePicture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    int textureWidth = 0;   // the texture's own size, at least the picture's
    int textureHeight = 0;
};

class PoseSource {
public:
    virtual ~PoseSource() = default;  // makes no GL call: Release() first

    // Once a frame while landmarks are wanted, before any Request of that frame. The first call
    // (and one after the picture's format or kind of size changed) asks the context's warm-up
    // for the source's programs; the source makes itself once they are ready. Answers whether
    // Request may be called this frame. Never waits, never compiles in the frame.
    virtual bool Prepare(const PoseSourcePicture& picture) = 0;
    // Starts a run of the network on `crop` of the picture for track `trackId`. False, with
    // nothing started, when the source cannot take another run now. Leaves the GL state as it
    // found it.
    virtual bool Request(const PoseSourcePicture& picture, const PoseCrop& crop, std::int32_t trackId) = 0;
    // One answer that has come back, oldest first; false when none has (yet). Polls with a zero
    // timeout; a run whose read failed is never answered.
    virtual bool Poll(PoseResult& result) = 0;
    // Releases the source's GL objects and its warm-up request (GL context current).
    virtual void Release() = 0;
};

}  // namespace vyrfx
