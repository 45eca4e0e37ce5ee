// Where each tracked person's overlays can show: the rectangle (in the main program's P space:
// 1 high, aspect wide) outside which the crowd effect's boxes, tags and bones of that person
// add nothing at a pixel, worked out once a frame on the processor and handed to the shader,
// which then tests four numbers per person and pixel instead of working the reach out itself.
#pragma once

#include <array>

#include "effects/CrowdPoseGeometry.h"

namespace vyrfx {

struct CrowdOverlaySwitches {
    bool boxes = true;        // "Boxes" at or above 0.5
    bool objectBoxes = true;  // "Object_Boxes" at or above 0.5
    bool labels = true;       // "Labels" above 0.5
};

constexpr int kCrowdReachSlots = 16;

// For `count` people (boxes x0, y0, x1, y1 in picture uv, and infos (alpha, id, area, age),
// one vec4 each) drawn at `width` x `height`: per person (x0, y0, x1, y1) in P space, widened
// by as much as a face or object box can stick out sideways (object boxes only for the ids that
// may show one) and raised for the tags. The shader adds its own margin for the anti-aliased
// fades. A box under 0.04 high (which draws nothing) and every unused slot get an empty
// rectangle. With `poses` (one per person, or null), a posed person's rectangle also holds
// everything their landmarks place, so that raised arms are not clipped.
std::array<float, 4 * kCrowdReachSlots> CrowdTrackReaches(const float* boxes, const float* infos, int count,
                                                          float width, float height,
                                                          const CrowdOverlaySwitches& switches,
                                                          const CrowdPoseLayout* poses = nullptr);

// Whether the person with track id `id` may show an object box: the shader's id rule
// (fract(7 h + 0.31 b) >= 0.35 + 0.3 b for box b = 1 or 2, h the first component of its
// hash of (id, 2)), with both thresholds lowered by 0.01 against the rounding of the shader's
// own arithmetic.
bool CrowdIdMayShowObjectBox(float id);

}  // namespace vyrfx
