// Whether a followed region is a person. The network, zoomed in on a crop, also takes rags,
// stones, signs and barriers for people; the crop's answer feeds the candidate field that made
// the crop, so it would keep them for ever. A track counts as a person only while another view
// confirms it: the learnt background (someone who moved, or who is not the scene it learnt) or
// the scan's own view, at the scale of the whole frame or a tile, where the box stands upright.
// Plain C++, testable without GL.
#pragma once

#include <vector>

#include "matting/people/CandidateTracker.h"
#include "matting/people/FrameBox.h"

namespace matting {

// Over `box`, in a read candidate field (`field`: width x height RGBA floats, row 0 at the
// bottom, green the trusted background's person probability) and the scan's evidence there
// (`scan`, one float a texel): whether another view than the crops confirms a person. While the
// camera moves, where only the scan can confirm and what it likes is carried along the pan (a
// bush, a statue), a box must be clearly upright, unless the frame's edge cuts it (somebody
// coming into the picture).
bool ConfirmsPerson(const float* field, const std::vector<float>& scan, int width, int height, const FrameBox& box,
                    bool cameraMoving = false);

// Whether the trusted background sees a person over `box` (as ConfirmsPerson counts it): somebody
// moving, or not learnt into the scene. Someone standing still since the background learnt them
// is seen by the network alone.
bool BackgroundSees(const float* field, int width, int height, const FrameBox& box);

// Whether `track` is a ghost of the learnt background: somebody who was learnt into the scene
// (standing there while it was learnt) and has left, so that the background now keys the empty
// place they left. Over its box the background sees a person but the network's answers do not,
// and it has not moved since it appeared, for a while. (A far-away walker the network misses
// moves; a person standing still whom the network misses is learnt into the scene anyway.)
bool IsGhost(const float* field, int width, int height, const CandidateTrack& track);

// Whether `track` counts as a person at read `read`: confirmed within the last `memory` reads.
bool CountsAsPerson(const CandidateTrack& track, long read, long memory);

}  // namespace matting
