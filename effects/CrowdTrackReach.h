// Where each tracked person's overlays can show: the rectangle (in the main program's P space:
// 1 high, aspect wide) outside which the crowd effect's boxes, tags and bones of that person
// add nothing at a pixel, worked out once a frame on the processor and handed to the shader,
// which then tests four numbers per person and pixel instead of working the reach out itself.
#pragma once

#include <array>

namespace vyrfx {

struct CrowdOverlaySwitches {
    bool boxes = true;        // "Boxes" at or above 0.5
    bool objectBoxes = true;  // "Object_Boxes" at or above 0.5
    bool labels = true;       // "Labels" above 0.5
};

constexpr int kCrowdReachSlots = 16;

// For `count` people (boxes x0, y0, x1, y1 in picture uv, one after another) drawn at
// `width` x `height`: per person (x0, y0, x1, y1) in P space, widened by as much as a face or
// object box can stick out sideways and raised for the tags. The shader adds its own margin
// for the anti-aliased fades. A box under 0.04 high (which draws nothing) and every unused
// slot get an empty rectangle.
std::array<float, 4 * kCrowdReachSlots> CrowdTrackReaches(const float* boxes, int count, float width, float height,
                                                          const CrowdOverlaySwitches& switches);

}  // namespace vyrfx
