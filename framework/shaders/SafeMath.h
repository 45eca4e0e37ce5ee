// Guarded versions of the GLSL built-ins that are undefined for some inputs (pow of a negative
// base, sqrt and log of negatives, atan(0, 0), normalize of a zero vector, smoothstep with
// edge0 >= edge1). The assembly redirects the library's and the effect's calls to them.
#pragma once

namespace vyrfx {

// GLSL text beginning with a newline; defines fxPow, fxSqrt, fxLog, fxLog2, fxAtan,
// fxNormalize and fxSmoothstep. It is placed ahead of the rewritten code and is itself not
// rewritten, so these functions call the real built-ins.
extern const char* const kSafeMathBlock;

}  // namespace vyrfx
