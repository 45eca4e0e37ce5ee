// The GLSL of the network's passes. Each pass draws the whole output tensor (a convolution may
// draw it in runs of output slices); a fragment works out one texel: four channels of one pixel
// (see TensorTexture.h for the layout). Constants come from a uniform block, `Constants`,
// holding the current run's (see ConstantPacking.h): uniform reads cost far less than texture
// reads, and every fragment of a draw reads the same ones. A program text is the version, then
// defines that fix its kind's variant, then the common part, then its body.
#pragma once

namespace network {

extern const char* const kNetworkVertexShader;
// Declarations and helpers every pass program starts with (after the version and defines).
extern const char* const kNetworkCommon;
extern const char* const kConvolutionBody;
extern const char* const kDepthwiseBody;
extern const char* const kTransposeConvolutionBody;
extern const char* const kGlobalAveragePoolBody;
extern const char* const kResizeBody;
extern const char* const kElementwiseBody;
extern const char* const kMaxPoolBody;

// The texture units a pass's samplers read.
enum NetworkTextureUnit : int { kSourceUnit = 0, kGateUnit, kSecondUnit, kSecondGateUnit };

// The uniform block binding the constants come through.
constexpr int kConstantsBinding = 0;
// The most vec4s of constants a program's block declares (64 KiB, the size every current
// desktop GL gives; a smaller GL gets blocks of its own size).
constexpr int kLargestConstantBlock = 4096;

}  // namespace network
