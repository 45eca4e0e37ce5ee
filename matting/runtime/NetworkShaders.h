// The GLSL of the network's passes. Each pass draws the whole output tensor; a fragment works
// out one texel: four channels of one pixel (see TensorTexture.h for the layout). Constants come
// from one float texture, `weights`, read as a row-major run of texels from `weightBase`.
// A program text is the common part, then defines that fix its kind's variant, then its body.
#pragma once

namespace matting {

extern const char* const kNetworkVertexShader;
// Declarations and helpers every pass program starts with (after the version and defines).
extern const char* const kNetworkCommon;
extern const char* const kConvolutionBody;
extern const char* const kDepthwiseBody;
extern const char* const kTransposeConvolutionBody;
extern const char* const kGlobalAveragePoolBody;
extern const char* const kResizeBody;
extern const char* const kElementwiseBody;

// Width of the constants texture, a power of two (texel i sits at (i % width, i / width)).
constexpr int kWeightTextureWidth = 1024;

}  // namespace matting
