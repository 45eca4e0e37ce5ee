// The GLSL entry point of every effect's main pass. It sets the coordinate the effect reads
// (fxUV, displaced by the body's inertia when FX_GENERIC_INERTIA is 1), calls the effect's
// fxMainVyr, then applies studio 3D (FX_MAKE_3D) and the motion reveal (FX_MOTION_REVEAL) to
// fragColor. Reads the parameter uniforms Inertia, Studio_3D, Motion_Mode and Motion.
#pragma once

namespace vyrfx {

// GLSL text beginning with a newline; appended after the effect's code.
extern const char* const kWrapperMain;

}  // namespace vyrfx
