// The uniform values the frame pipeline hands the analysis-field passes each frame, computed
// from the host parameters and the frame state, and per pass the table of the uniforms it
// sets from them. No GL here: the pipeline sets what these return, under the names the tables
// give. History decays are raised to the power 60 x dt so that they hold per second; those
// powers are taken in double precision from single-precision operands and handed on as
// 32-bit floats.
#pragma once

#include <optional>

namespace vyrfx {

struct UniformVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// ---- single values

// `warm` of a pass that keeps history: 1.0 once its warm-up counter is below 1, else 0.0.
float WarmFromCounter(int warmUpCounter);

// Input stabiliser `amin`: 1 - (0.9 x edgeSmooth)^(60 x previousDt).
float InputStabiliserFollowRate(float edgeSmooth, float previousDt);
// Mask stabiliser `amin`: as the input stabiliser's when edgeSmooth > 0.001, otherwise 1.0
// (no smoothing).
float MaskStabiliserFollowRate(float edgeSmooth, float previousDt);
// Reveal and motion `decay`: motionDecay clamped to 0 .. 0.999, to the power 60 x previousDt.
float HistoryDecayPerFrame(float motionDecay, float previousDt);
// Reveal `thr`: 0.14 - 0.11 x motionSens (0.14 at 0, 0.03 at 1).
float RevealChangeThreshold(float motionSens);
// Mask `maskMode`: the "Mask_Source" option index, or 2 (whole frame) when a "Scope"
// parameter exists and is below 0.5 ("Full Frame"). `scope` is empty when there is none.
float MaskModeFor(float maskSource, std::optional<float> scope);
// `maxUV`: (width / hardware width, height / hardware height) of the host input; 1.0 on an
// axis whose hardware size is 0 (a host that does not report it).
UniformVec2 InputCoordinateScale(unsigned width, unsigned height, unsigned hardwareWidth, unsigned hardwareHeight);
// `fieldTexel`: (1/480, 1/field height).
UniformVec2 FieldTexelFor(int fieldHeight);
// Inertia `aspYX`: host viewport height / max(1, host viewport width).
float InertiaAspectFor(int viewportWidth, int viewportHeight);

// ---- per pass

// One uniform of a pass: its name in the pass program and the member of the pass's uniform
// struct that holds its value, a float or a vec2.
template <typename Uniforms>
struct UniformField {
    constexpr UniformField(const char* uniformName, float Uniforms::*member) : name(uniformName), scalar(member) {}
    constexpr UniformField(const char* uniformName, UniformVec2 Uniforms::*member) : name(uniformName), vec2(member) {}

    const char* name;
    float Uniforms::*scalar = nullptr;
    UniformVec2 Uniforms::*vec2 = nullptr;
};

// Each pass's uniform table lists every uniform its program is given, in the order the
// pipeline sets them.

struct InputStabiliserUniforms {
    UniformVec2 maxUV;
    float amin = 1.0f;
    float warm = 0.0f;
};
inline constexpr UniformField<InputStabiliserUniforms> kInputStabiliserUniformTable[] = {
    {"maxUV", &InputStabiliserUniforms::maxUV},
    {"amin", &InputStabiliserUniforms::amin},
    {"warm", &InputStabiliserUniforms::warm},
};
// `maxUV` bounds the picture inside the host texture; the stabiliser holds its sampling point
// inside it so that the padding beyond never reaches the stabilised input.
InputStabiliserUniforms InputStabiliserUniformsFor(UniformVec2 maxUV, float edgeSmooth, float previousDt,
                                                   int stabilisedInputWarmUpCounter);

struct RevealUniforms {
    UniformVec2 texel;
    float thr = 0.0f;
    float decay = 0.0f;
    float warm = 0.0f;
};
inline constexpr UniformField<RevealUniforms> kRevealUniformTable[] = {
    {"texel", &RevealUniforms::texel},
    {"thr", &RevealUniforms::thr},
    {"decay", &RevealUniforms::decay},
    {"warm", &RevealUniforms::warm},
};
// The counters are read after this frame's input stabiliser pass decremented its own.
RevealUniforms RevealUniformsFor(int stabilisationWidth, int stabilisationHeight, float motionSens, float motionDecay,
                                 float previousDt, int revealWarmUpCounter, int stabilisedInputWarmUpCounter);

struct MaskUniforms {
    UniformVec2 maxUV;
    UniformVec2 fieldTexel;
    float maskMode = 0.0f;
    float lumaKey = 0.0f;
};
inline constexpr UniformField<MaskUniforms> kMaskUniformTable[] = {
    {"maxUV", &MaskUniforms::maxUV},
    {"fieldTexel", &MaskUniforms::fieldTexel},
    {"maskMode", &MaskUniforms::maskMode},
    {"lumaKey", &MaskUniforms::lumaKey},
};
MaskUniforms MaskUniformsFor(UniformVec2 maxUV, int fieldHeight, float maskMode, float lumaKey);

struct BlurUniforms {
    UniformVec2 dir;
    float passIndex = 0.0f;
};
inline constexpr UniformField<BlurUniforms> kBlurUniformTable[] = {
    {"dir", &BlurUniforms::dir},
    {"passIndex", &BlurUniforms::passIndex},
};
// Pass 0 blurs along x into the scratch target, pass 1 along y back into the mask target.
BlurUniforms HorizontalBlurUniforms();
BlurUniforms VerticalBlurUniforms(int fieldHeight);

struct MaskStabiliserUniforms {
    float amin = 1.0f;
    float warm = 0.0f;
};
inline constexpr UniformField<MaskStabiliserUniforms> kMaskStabiliserUniformTable[] = {
    {"amin", &MaskStabiliserUniforms::amin},
    {"warm", &MaskStabiliserUniforms::warm},
};
MaskStabiliserUniforms MaskStabiliserUniformsFor(float edgeSmooth, float previousDt, int maskFieldWarmUpCounter);

struct MotionUniforms {
    UniformVec2 maxUV;
    UniformVec2 fieldTexel;
    float sens = 0.0f;
    float decay = 0.0f;
    float warm = 0.0f;
};
inline constexpr UniformField<MotionUniforms> kMotionUniformTable[] = {
    {"maxUV", &MotionUniforms::maxUV},
    {"fieldTexel", &MotionUniforms::fieldTexel},
    {"sens", &MotionUniforms::sens},
    {"decay", &MotionUniforms::decay},
    {"warm", &MotionUniforms::warm},
};
MotionUniforms MotionUniformsFor(UniformVec2 maxUV, int fieldHeight, float motionSens, float motionDecay,
                                 float previousDt, int motionWarmUpCounter);

struct PhysicsUniforms {
    UniformVec2 fieldTexel;
    float dt = 0.0f;
    float warm = 0.0f;
    float inertia = 0.0f;
};
inline constexpr UniformField<PhysicsUniforms> kPhysicsUniformTable[] = {
    {"fieldTexel", &PhysicsUniforms::fieldTexel},
    {"dt", &PhysicsUniforms::dt},
    {"warm", &PhysicsUniforms::warm},
    {"inertia", &PhysicsUniforms::inertia},
};
// `dt` is this frame's interval. One pass writes the spring pair and the physics field.
PhysicsUniforms PhysicsUniformsFor(int fieldHeight, float dt, int physicsWarmUpCounter, float inertia);

}  // namespace vyrfx
