// GLSL texts of the debris programs. All four draw the full-screen quad with the framework's
// shared vertex shader (kFieldVertexShader). The piece state lives in four 96 x 1 float
// textures, texel i holding piece i:
//   S0 (position xy, velocity xy)  S1 (life, gravity, angle, spin)
//   S2 (size, phase, spawned, life scale)  S3 (depth, depth speed, tilt, tilt speed)
// and every piece owns a 32 x 32 tile of a 12 x 8 tile atlas of its picture.
#pragma once

namespace vyrfx {

// Advances every piece by one frame and gives free slots their chance to be born; `stage`
// 0..3 picks which of S0..S3 the pass writes (every pass computes the whole new state).
// Samplers `fxTex`, `s0Tex`, `s1Tex`, `s2Tex`, `s3Tex`, `physTex`, `fieldTex`, `motionTex`;
// floats `useMotion`, `dt`, `amount`, `inertia`, `seed`, `stage`, `aspect`, `mG`, `mTau`,
// `mInherit`, `mPop`, `mSpin`, `mLife`, `mSizeMin`, `mSizeMax`, `mSpawn`, `mDrip`, `mTurb`,
// `mSizeBy`, `mRest`, `mFric`, `mCollide`, `mFloor`.
extern const char* const kDebrisSimulationFragmentShader;

// Copies the previous atlas, except the tiles of pieces born this frame, which take a square
// of the effect's picture around the birth place. Samplers `fxTex`, `prevAtlas`, `s0Tex`,
// `s2Tex`; float `aspect`.
extern const char* const kDebrisCaptureFragmentShader;

// Sorts the pieces into square tiles of the composite's output, one texel per tile of an
// RGBA32UI target: bit i of the 96-bit mask (x, y, z; w stays 0) is set when piece i can change
// a pixel of the tile: its reach in the composite, one pixel wider, and in the bottom rows the
// contact shadow of every live piece below the shadow's height. Samplers `s0Tex`, `s1Tex`,
// `s2Tex`, `s3Tex`; floats `aspect`, `lastDt`, `mStretch`, `mExpand`, `mFlutA` (as the
// composite gets them); ivec2 `viewSize` (the composite's output pixels); int `tileSize`.
extern const char* const kDebrisBinFragmentShader;

// The effect's picture with every live piece behind or in front of it, in the material's
// look, as a valid premultiplied colour. Each pixel visits only the pieces of its tile's mask,
// in index order. Samplers `fxTex`, `atlasTex`, `s0Tex`, `s1Tex`, `s2Tex`, `s3Tex`, usampler
// `binTex` (the bin pass's target); floats `aspect`, `ptime`, `mLife`, `lastDt`, `mStretch`,
// `mExpand`, `mTwinkle`, `mAdditive`, `mQuant`, `mFlutA`, `mFlutW`; ints `mShape`, `useBins`
// (0: visit all 96 pieces), `tileSize`; ivec2 `viewOrigin` (the output viewport's lower-left
// corner in window pixels).
extern const char* const kDebrisCompositeFragmentShader;

}  // namespace vyrfx
