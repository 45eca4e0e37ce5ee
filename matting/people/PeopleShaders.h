// The GLSL of the candidate finder's passes: the network's answer for a view written into the
// frame's evidence, the candidate field read back to the processor, and the kept answers of
// the crops merged into the frame's person probability.
#pragma once

namespace matting {

// Drawn with kMatteVertexShader.
extern const char* const kViewEvidenceFragment;
extern const char* const kCandidateFieldFragment;
extern const char* const kCropMergeFragment;

// Samplers the merge reads: the crop slots and the whole frame's.
constexpr int kMergeSlots = 9;

}  // namespace matting
