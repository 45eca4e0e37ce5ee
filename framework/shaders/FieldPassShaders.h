// GLSL texts of the framework's own full-screen passes: the shared vertex shader, the
// fragment programs that build the low-resolution analysis fields (mask, blur, mask
// stabiliser, motion, physics, inertia), the two passes that work at the input's size
// (input stabiliser, reveal) and the blit that stretches a scaled render over the output.
// Every pass draws the full-screen quad with kFieldVertexShader; uniform and sampler names
// are the ones the frame pipeline sets.
#pragma once

namespace vyrfx {

// Attribute 0 `vPosition` (vec4) straight to gl_Position, attribute 1 `vUV` (vec2) passed on
// unchanged as `uv`, so the quad samples its sources over 0..1 in both axes.
extern const char* const kFieldVertexShader;

// Samplers `inputTexture`, `prevTex`; vec2 `maxUV`; floats `amin`, `warm`.
extern const char* const kInputStabiliserFragmentShader;
// Samplers `curTex`, `prevTex`, `histTex`; vec2 `texel`; floats `thr`, `decay`, `warm`.
extern const char* const kRevealFragmentShader;
// Sampler `inputTexture`; vec2 `maxUV`, `fieldTexel`; floats `maskMode`, `lumaKey`.
extern const char* const kMaskFragmentShader;
// Sampler `src`; vec2 `dir`; float `passIndex`.
extern const char* const kBlurFragmentShader;
// Samplers `curTex`, `prevTex`; floats `amin`, `warm`.
extern const char* const kMaskStabiliserFragmentShader;
// Samplers `inputTexture`, `prevTex`; vec2 `maxUV`, `fieldTexel`; floats `sens`, `decay`, `warm`.
extern const char* const kMotionFragmentShader;
// Samplers `fieldTex`, `physVTex`. Draws a target kPhysicsSignalBorder texels larger than the
// field on every side.
extern const char* const kPhysicsSignalFragmentShader;
constexpr int kPhysicsSignalBorder = 4;
// Samplers `fieldTex`, `physTex`, `physVTex`, `signalTex`; vec2 `fieldTexel`; floats `dt`,
// `warm`, `inertia`. Two outputs: location 0 the spring pair, location 1 the physics field.
extern const char* const kPhysicsFragmentShader;
// Sampler `physTex`; float `aspYX`.
extern const char* const kInertiaFragmentShader;
// Sampler `src`.
extern const char* const kBlitFragmentShader;

}  // namespace vyrfx
