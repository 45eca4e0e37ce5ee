// GLSL 410 texts of the render tool's colour passes: YUV planes to the plug-in's premultiplied
// RGBA input, and the plug-in's output to the planes an encoder takes. Each draws one
// full-screen triangle and addresses texels exactly (texelFetch), so no sampler state matters.
// Planes travel four samples to a texel, so their widths are multiples of four.
#pragma once

namespace ffglhost {

extern const char* const kColourPassVertexShader;
// Fragment shaders are compiled after a preamble of the version line and their #defines.
extern const char* const kPlanesToRgbaFragmentShader;
extern const char* const kRgbaToLumaFragmentShader;
extern const char* const kRgbaToChromaFragmentShader;

}  // namespace ffglhost
