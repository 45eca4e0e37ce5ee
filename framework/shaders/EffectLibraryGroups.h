// The effect shader library's groups, each one family of GLSL functions as constant text. They
// are concatenated in the order listed here (every function is defined before its first use);
// EffectLibrary.h gives the whole text. Calls of smoothstep, normalize, sqrt, pow, atan, log2
// and log are written plainly: the assembly redirects them to the guarded versions.
#pragma once

namespace vyrfx {

// Opening banner of the common part: a newline, then "// ", 64 dashes and " VyrFX common".
extern const char* const kLibraryCommonBanner;

// PI and TAU, and the uniforms the frame pipeline sets for every effect: maxUV (used area of
// the input texture), maskField, fieldTexel, beatClock, motionField, physField. Needs the
// quick-start header (resolution, time, inputTexture) and the parameter uniforms.
extern const char* const kLibraryDeclarations;

// Field reads at a clamped uv: motionAt, bodyVel, inertiaD, field, and fieldGrad (central
// difference of one mask-field channel, pointing into the person).
extern const char* const kLibraryFieldAccess;

// Coordinate spaces: ASPECT, PX, toP / toUV between uv and aspect space, rot2.
extern const char* const kLibrarySpaces;

// Hashes (hash11, hash21, hash22, hash32), value noise and its fbm2, 3D simplex noise snoise
// with its helpers _m289, _perm, _tis, and fbm3. fbm2 needs rot2.
extern const char* const kLibraryNoise;

// Colour toolkit: luma (Rec. 601), grad4 (four-stop ramp), hex (0xRRGGBB to colour).
extern const char* const kLibraryColour;

// Input picture and person mask: srcPM, srcRGB, maskAt (honours Scope, Mask_Source, Luma_Key).
extern const char* const kLibraryInputMask;

// Relief lighting: vol3D relights a straight colour as a rounded body from the mask field,
// vol3DPM does the same for a premultiplied colour. Needs field.
extern const char* const kLibraryReliefLighting;

// Premultiplied compositing: outPM, the final guard safePM, and over.
extern const char* const kLibraryCompositing;

// Closing banner of the common part: "// ", 64 dashes and " end common".
extern const char* const kLibraryCommonEndBanner;

// Body physics in aspect space: bodyVelP and inertiaP (scaled by the Inertia parameter).
extern const char* const kLibraryPhysics;

// Studio-3D lighting: rimTube3 (a lit tube along a contour of the wide-blurred mask) and
// make3DPM (glossy relight, rim of the effect's own material, drop shadow). Needs fbm2, field,
// fieldGrad, bodyVel, srcPM, luma and over.
extern const char* const kLibraryStudio3D;

// hudOver: lays a premultiplied overlay on a straight colour with coverage.
extern const char* const kLibraryHudOver;

}  // namespace vyrfx
