// The GLSL of the matte's passes around the network: the frame into the model's input, the
// learnt background, gathering and smoothing the person probability at the matte's size,
// growing or shrinking it, the guided filter that brings it back to the frame with edges that
// follow the picture, and the composite into the host's framebuffer.
#pragma once

namespace matting {

// Attribute 0 position, 1 texture coordinate (the screen quad's), passed on as `uv`.
extern const char* const kMatteVertexShader;
extern const char* const kModelInputFragment;
extern const char* const kBackgroundUpdateFragment;
extern const char* const kMatteGatherFragment;
extern const char* const kGrowFragment;
extern const char* const kGuidedStatisticsFragment;
extern const char* const kBoxVerticalFragment;
extern const char* const kGuidedCoefficientsFragment;
extern const char* const kMatteCompositeFragment;

}  // namespace matting
