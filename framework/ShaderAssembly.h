// Assembly of an effect's main fragment code: the feature block that switches the framework's
// shader stages, the safe-math block, and the shared library, the effect's own source and the
// wrapper main, with calls of the fragile GLSL built-ins redirected to guarded versions.
// Pure string work; no GL context needed.
#pragma once

#include <string>

namespace vyrfx {

// Which framework stages the main program compiles in (each becomes a "#define FX_... 0/1").
struct ShaderFeatures {
    bool genericInertia = false;  // FX_GENERIC_INERTIA: the wrapper displaces the effect with the body
    bool make3D = false;          // FX_MAKE_3D: the studio-3D relighting stage
    bool motionReveal = false;    // FX_MOTION_REVEAL: the motion-reveal stage
};

// True when the effect leaves body inertia to the framework: its source mentions neither
// "bodyVel" nor "inertia" (plain case-sensitive substring search, so "Inertia" does not count).
bool WantsGenericInertia(const std::string& effectSource);

// Redirects calls of smoothstep, normalize, sqrt, pow, atan, log2 and log to fxSmoothstep,
// fxNormalize, fxSqrt, fxPow, fxAtan, fxLog2 and fxLog. A name counts as a call only when it
// does not continue an identifier or member access (no letter, digit, '_' or '.' before it)
// and is followed by "(" after nothing but spaces and tabs. Comments are rewritten like code.
std::string RewriteSafeMath(const std::string& text);

// The four feature defines followed by the declarations the wrapper shares with effect code
// (fxUV, fxUV0, revealField, inertiaField, fxInertiaPre). Starts directly with "#define".
std::string BuildFeatureBlock(const ShaderFeatures& features);

// The effect's source with its first "void main()" renamed to "void fxMainVyr()" and every
// "i_uv" (plain substring, no identifier boundaries) turned into "fxUV", so the effect reads
// the framework's possibly displaced coordinate.
std::string RewriteEffectPart(const std::string& effectSource);

// Feature block + safe-math block + RewriteSafeMath(library + effect part + wrapper main): the
// code the quick-start layer puts behind its header and parameter uniforms.
std::string AssembleMainFragmentCode(const std::string& effectSource, const ShaderFeatures& features);

}  // namespace vyrfx
