/*
 * Turns person probabilities into the frame's alpha in three steps, called in the order Gather,
 * Refine, Composite. Gather blends the new answer into the history, Refine turns the newest
 * history into guided filter coefficients, and Composite applies those to the full-size frame.
 * Gather and Refine leave their own framebuffer and viewport bound, so the caller must bind the
 * output again before Composite.
 */
#include "matting/MatteRefiner.h"

#include <algorithm>
#include <cmath>

#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/NetworkNames.h"

namespace matting {

namespace {

// The guided filter's window: about a 160th of the matte's width either side (two texels at the
// usual working sizes), and its regularisation (smaller follows the guide's edges more
// closely, larger keeps the matte). Wider windows round off arms and fill the gaps between
// limbs: measured against the network's own output brought to the frame, a 2-texel window
// keeps an IoU of 0.94 where a 5-texel one falls to 0.91.
int GuidedRadius(int width) { return std::max(2, width / 120); }
// Added to the guide's variance under the slope a: where that variance is also 0.002 the slope is
// halved, and in flat areas it nears 0, leaving the local mean of the matte.
constexpr float kGuidedEpsilon = 0.002f;

}  // namespace

bool MatteRefiner::Initialise(int width, int height) {
    Release();
    bool made = gatherProgram.Compile(kMatteVertexShader, "", kMatteGatherFragment) &&
                growProgram.Compile(kMatteVertexShader, "", kGrowFragment) &&
                statisticsProgram.Compile(kMatteVertexShader, "", kGuidedStatisticsFragment) &&
                verticalProgram.Compile(kMatteVertexShader, "", kBoxVerticalFragment) &&
                coefficientsProgram.Compile(kMatteVertexShader, "", kGuidedCoefficientsFragment) &&
                compositeProgram.Compile(kMatteVertexShader, "", kMatteCompositeFragment) && quad.Initialise();
    for (MatteTarget* target : {&history[0], &history[1], &grown[0], &grown[1]})
        made = made && CreateMatteTarget(*target, width, height, kMatteFormat);
    for (MatteTarget* target : {&statistics, &means}) made = made && CreateMatteTarget(*target, width, height, kMeansFormat);
    for (MatteTarget* target : {&coefficients, &smoothedCoefficients})
        made = made && CreateMatteTarget(*target, width, height, kCoefficientsFormat);
    if (!made) {
        Release();
        return false;
    }
    // These units must match the BindTexture calls in Gather, Refine, Box and Composite.
    AssignSamplerUnits(gatherProgram, {{"frame", 0}, {"network", 1}, {"background", 2}, {"previousMatte", 3}});
    AssignSamplerUnits(growProgram, {{"matte", 0}});
    AssignSamplerUnits(statisticsProgram, {{"matte", 0}});
    AssignSamplerUnits(verticalProgram, {{"source", 0}});
    AssignSamplerUnits(coefficientsProgram, {{"means", 0}});
    AssignSamplerUnits(compositeProgram, {{"frame", 0}, {"coefficients", 1}});
    // The new history textures hold no earlier matte, so the first gather must take its own answer
    // alone.
    restart = true;
    ready = true;
    return true;
}

void MatteRefiner::Release() {
    for (MatteTarget* target : {&history[0], &history[1], &grown[0], &grown[1], &statistics, &means, &coefficients,
                                &smoothedCoefficients})
        ReleaseMatteTarget(*target);
    for (ffglex::ShaderProgram* program : {&gatherProgram, &growProgram, &statisticsProgram, &verticalProgram,
                                           &coefficientsProgram, &compositeProgram})
        program->Release();
    quad.Release();
    // It points at a target released above; null makes Composite return until Refine has run
    // again.
    refined = nullptr;
    ready = false;
}

// A null source is switched off by its uniform. With both null the matte is 0, which counts as
// decided, so the old matte is dropped at once and does not fade.
void MatteRefiner::Gather(const FrameInput& frame, const TensorTexture* network, const MatteTarget* background,
                          float smoothing, SecondSource second) {
    if (!ready) return;
    const int older = 1 - newest;
    MatteTarget& into = history[older];
    BeginPass(into.framebuffer, into.width, into.height, gatherProgram);
    BindTexture(0, frame.texture);
    BindTexture(1, network ? network->texture : 0);
    BindTexture(2, background ? background->texture : 0);
    BindTexture(3, history[newest].texture);
    gatherProgram.Set("frameMaxUV", frame.maxU, frame.maxV);
    gatherProgram.Set("footprint", 1.0f / static_cast<float>(into.width), 1.0f / static_cast<float>(into.height));
    if (network) {
        const GLint location = gatherProgram.FindUniform("networkSize");
        if (location >= 0) glUniform2i(location, network->width, network->height);
    }
    gatherProgram.Set("usePerson", network ? 1 : 0);
    gatherProgram.Set("useBackground", background ? 1 : 0);
    gatherProgram.Set("trustInGreen", second == SecondSource::ProbabilityAndTrust ? 1 : 0);
    // The least share of the new answer taken. At 0.3, an undecided 0.5 over a previous 0.9 gives
    // 0.78.
    gatherProgram.Set("smoothing", restart ? 1.0f : std::clamp(smoothing, 0.0f, 1.0f));
    quad.Draw();
    newest = older;
    restart = false;
}

// Runs one direction of a box mean. The radius comes from the width for both directions, keeping
// the window square: a width of 480 gives 4, so nine taps a pass.
void MatteRefiner::Box(const MatteTarget& source, ffglex::ShaderProgram& program, MatteTarget& into) {
    BeginPass(into.framebuffer, into.width, into.height, program);
    BindTexture(0, source.texture);
    program.Set("texel", 1.0f / static_cast<float>(into.width), 1.0f / static_cast<float>(into.height));
    program.Set("radius", GuidedRadius(into.width));
    program.Set("epsilon", kGuidedEpsilon);
    quad.Draw();
}

void MatteRefiner::Refine(float growTexels) {
    if (!ready) return;
    const MatteTarget* matte = &history[newest];
    // The cap bounds the shader's loop. A growTexels of -2.5 shrinks by radius 2.5: three steps,
    // weighted 1, 1 and 0.5.
    const float radius = std::min(std::fabs(growTexels), 32.0f);
    if (radius > 0.0f) {
        const float steps[2][2] = {{1.0f / static_cast<float>(Width()), 0.0f}, {0.0f, 1.0f / static_cast<float>(Height())}};
        for (int axis = 0; axis < 2; ++axis) {
            MatteTarget& into = grown[axis];
            BeginPass(into.framebuffer, into.width, into.height, growProgram);
            BindTexture(0, matte->texture);
            growProgram.Set("direction", steps[axis][0], steps[axis][1]);
            growProgram.Set("radius", radius);
            growProgram.Set("grow", growTexels > 0.0f ? 1 : 0);
            quad.Draw();
            // The vertical pass reads the horizontal one's result. The history itself is not
            // changed, so growth does not build up from frame to frame.
            matte = &into;
        }
    }
    // The order matters: the first two passes complete the box means, the third derives a and b
    // from them and averages across, and the fourth averages down.
    Box(*matte, statisticsProgram, statistics);
    Box(statistics, verticalProgram, means);
    Box(means, coefficientsProgram, coefficients);
    Box(coefficients, verticalProgram, smoothedCoefficients);
    refined = &smoothedCoefficients;
}

void MatteRefiner::Composite(const FrameInput& frame, const MatteLook& look) {
    if (!ready || !refined) return;
    compositeProgram.Use();
    BindTexture(0, frame.texture);
    BindTexture(1, refined->texture);
    compositeProgram.Set("frameMaxUV", frame.maxU, frame.maxV);
    compositeProgram.Set("threshold", look.threshold);
    // Softness is the full width of the soft band: threshold 0.5 with softness 0.2 ramps from 0.4
    // to 0.6, and 0 gives a hard step.
    compositeProgram.Set("softness", std::max(look.softness, 0.0f));
    compositeProgram.Set("showMatte", look.showMatte ? 1 : 0);
    quad.Draw();
}

}  // namespace matting
