// From person probabilities to the frame's matte: gathered at the matte's working size and
// smoothed over time, grown or shrunk, then brought back to the frame by a guided filter whose
// guide is the frame's brightness, so that the matte's edges follow the picture's; the
// threshold and its soft band make the final alpha.
#pragma once

#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "matting/MatteTarget.h"
#include "matting/PersonSegmenter.h"

namespace matting {

struct MatteLook {
    float threshold = 0.5f;
    float softness = 0.0f;
    bool showMatte = false;
};

class MatteRefiner {
public:
    // What its targets hold, sized by what each pass needs: the matte with its guide (red and
    // green, in [0, 1]: half floats keep them within a few ten-thousandths, far inside the
    // tests' tolerance), the guided filter's box means (four channels, whose differences give
    // variances: full floats) and its coefficients (two, which may be large: full floats).
    static constexpr GLenum kMatteFormat = GL_RG16F;
    static constexpr GLenum kMeansFormat = GL_RGBA32F;
    static constexpr GLenum kCoefficientsFormat = GL_RG32F;

    bool Initialise(int width, int height);
    void Release();
    bool IsReady() const { return ready; }
    int Width() const { return history[0].width; }
    int Height() const { return history[0].height; }

    // The next gather forgets the matte's history.
    void Restart() { restart = true; }
    // What the gather's second source holds in green.
    enum class SecondSource { Probability, ProbabilityAndTrust };
    // Gathers the person probability of `network` (null: none) and `background` (null: none),
    // blended into the previous matte: where the new answer is decided (and, for
    // `ProbabilityAndTrust`, trusted by its source's green) it is followed at once, elsewhere
    // mixed in by `smoothing` (1: this frame's alone).
    void Gather(const FrameInput& frame, const TensorTexture* network, const MatteTarget* background, float smoothing,
                SecondSource second = SecondSource::Probability);
    // Grows (positive) or shrinks (negative) the matte by `texels`, then computes the guided
    // filter's coefficients.
    void Refine(float growTexels);
    // Draws the frame with its matte into the framebuffer and viewport bound now.
    void Composite(const FrameInput& frame, const MatteLook& look);

    // The smoothed matte (red) and guide (green) of the last gather, for tests.
    const MatteTarget& Matte() const { return history[newest]; }

private:
    void Box(const MatteTarget& source, ffglex::ShaderProgram& program, MatteTarget& into);

    MatteTarget history[2];
    MatteTarget grown[2];
    MatteTarget statistics, means, coefficients, smoothedCoefficients;
    int newest = 0;
    bool restart = true;
    bool ready = false;
    const MatteTarget* refined = nullptr;
    ffglex::ShaderProgram gatherProgram, growProgram, statisticsProgram, verticalProgram, coefficientsProgram,
        compositeProgram;
    ffglex::ScreenQuad quad;
};

}  // namespace matting
