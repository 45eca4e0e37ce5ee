/*
 * Turns host parameters and frame state into plain structs of uniform values, one struct per
 * analysis-field pass. The functions for single values come first, and the per-pass functions at
 * the end combine them with texel sizes and pass-through parameters. Nothing is kept between
 * calls, so the caller supplies the warm-up counters and frame intervals each time. Smoothing and
 * decay rates go through one shared power function, which makes them independent of the frame
 * rate.
 */
#include "framework/FieldPassUniforms.h"

#include "framework/RenderTarget.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

namespace {

// Every analysis field is this many texels wide.
constexpr float kFieldColumns = static_cast<float>(kFieldWidth);
// Below this "Edge_Smooth" the mask stabiliser does not smooth at all.
constexpr float kNoEdgeSmoothing = 0.001f;
// Upper bound of the history decay, so that trails always fade.
constexpr float kMaxHistoryDecay = 0.999f;

// base^(60 x dt): a per-frame factor that keeps the same effect per second at any frame rate.
// The exponent is a single-precision product; the power is taken in double precision.
double PerSecondPower(float base, float dt) {
    // At 1/60 s the exponent is 1 and the base is unchanged; at 1/30 s it is 2, so 0.9 becomes
    // 0.81, the same as two frames at 1/60 s.
    const float exponent = 60.0f * dt;
    return std::pow(static_cast<double>(base), static_cast<double>(exponent));
}

}  // namespace

float WarmFromCounter(int warmUpCounter) { return warmUpCounter < 1 ? 1.0f : 0.0f; }

// With edgeSmooth 1 the rate is about 0.1 at 1/60 s and 0.19 at 1/30 s; with edgeSmooth 0 and a
// positive interval it is 1.
float InputStabiliserFollowRate(float edgeSmooth, float previousDt) {
    const float base = 0.9f * edgeSmooth;
    return static_cast<float>(1.0 - PerSecondPower(base, previousDt));
}

float MaskStabiliserFollowRate(float edgeSmooth, float previousDt) {
    // The negated test also sends a NaN to the unsmoothed result, which a plain "<=" would let
    // through.
    if (!(edgeSmooth > kNoEdgeSmoothing)) return 1.0f;
    return InputStabiliserFollowRate(edgeSmooth, previousDt);
}

float HistoryDecayPerFrame(float motionDecay, float previousDt) {
    // The lower bound matters too: a negative base with a fractional exponent would make the power
    // NaN.
    const float clamped = std::min(std::max(motionDecay, 0.0f), kMaxHistoryDecay);
    return static_cast<float>(PerSecondPower(clamped, previousDt));
}

float RevealChangeThreshold(float motionSens) { return 0.14f - 0.11f * motionSens; }

float MaskModeFor(float maskSource, std::optional<float> scope) {
    // An empty scope, or one of exactly 0.5, leaves the mask source in charge.
    if (scope && *scope < 0.5f) return 2.0f;
    return maskSource;
}

UniformVec2 InputCoordinateScale(unsigned width, unsigned height, unsigned hardwareWidth, unsigned hardwareHeight) {
    const auto fraction = [](unsigned extent, unsigned hardwareExtent) {
        // A 1280 wide picture in a 2048 wide texture gives 0.625.
        return hardwareExtent > 0 ? static_cast<float>(extent) / static_cast<float>(hardwareExtent) : 1.0f;
    };
    return {fraction(width, hardwareWidth), fraction(height, hardwareHeight)};
}

// The height must not be 0, since nothing here guards the division.
UniformVec2 FieldTexelFor(int fieldHeight) { return {1.0f / kFieldColumns, 1.0f / static_cast<float>(fieldHeight)}; }

float InertiaAspectFor(int viewportWidth, int viewportHeight) {
    // A 1920 x 1080 viewport gives 0.5625.
    return static_cast<float>(viewportHeight) / static_cast<float>(std::max(1, viewportWidth));
}

InputStabiliserUniforms InputStabiliserUniformsFor(UniformVec2 maxUV, float edgeSmooth, float previousDt,
                                                   int stabilisedInputWarmUpCounter) {
    return {maxUV, InputStabiliserFollowRate(edgeSmooth, previousDt), WarmFromCounter(stabilisedInputWarmUpCounter)};
}

RevealUniforms RevealUniformsFor(int stabilisationWidth, int stabilisationHeight, float motionSens, float motionDecay,
                                 float previousDt, int revealWarmUpCounter, int stabilisedInputWarmUpCounter) {
    RevealUniforms uniforms;
    uniforms.texel = {1.0f / static_cast<float>(stabilisationWidth), 1.0f / static_cast<float>(stabilisationHeight)};
    uniforms.thr = RevealChangeThreshold(motionSens);
    uniforms.decay = HistoryDecayPerFrame(motionDecay, previousDt);
    // The product works as a logical AND: 1 only when both counters have run out, so reveal
    // history stays off while the stabilised input is still warming up.
    uniforms.warm = WarmFromCounter(revealWarmUpCounter) * WarmFromCounter(stabilisedInputWarmUpCounter);
    return uniforms;
}

MaskUniforms MaskUniformsFor(UniformVec2 maxUV, int fieldHeight, float maskMode, float lumaKey) {
    return {maxUV, FieldTexelFor(fieldHeight), maskMode, lumaKey};
}

BlurUniforms HorizontalBlurUniforms() { return {{1.0f / kFieldColumns, 0.0f}, 0.0f}; }

BlurUniforms VerticalBlurUniforms(int fieldHeight) { return {{0.0f, 1.0f / static_cast<float>(fieldHeight)}, 1.0f}; }

MaskStabiliserUniforms MaskStabiliserUniformsFor(float edgeSmooth, float previousDt, int maskFieldWarmUpCounter) {
    // Values are matched by position, so their order must follow the struct's members.
    return {MaskStabiliserFollowRate(edgeSmooth, previousDt), WarmFromCounter(maskFieldWarmUpCounter)};
}

MotionUniforms MotionUniformsFor(UniformVec2 maxUV, int fieldHeight, float motionSens, float motionDecay,
                                 float previousDt, int motionWarmUpCounter) {
    MotionUniforms uniforms;
    uniforms.maxUV = maxUV;
    uniforms.fieldTexel = FieldTexelFor(fieldHeight);
    uniforms.sens = motionSens;
    uniforms.decay = HistoryDecayPerFrame(motionDecay, previousDt);
    uniforms.warm = WarmFromCounter(motionWarmUpCounter);
    return uniforms;
}

PhysicsUniforms PhysicsUniformsFor(int fieldHeight, float dt, int physicsWarmUpCounter, float inertia) {
    PhysicsUniforms uniforms;
    uniforms.fieldTexel = FieldTexelFor(fieldHeight);
    uniforms.dt = dt;
    uniforms.warm = WarmFromCounter(physicsWarmUpCounter);
    uniforms.inertia = inertia;
    return uniforms;
}

}  // namespace vyrfx
