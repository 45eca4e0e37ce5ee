// The learnt background's GLSL pass on crafted frames, in-process: after it has learnt a flat
// grey scene, the person probability of each kind of change is the one its rule gives, worked
// out here from the rule's own terms (deviations of a known spread; a shadow is darker with its
// colour kept) rather than from the shader's code.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ScopedBindings.h"
#include "matting/BackgroundModel.h"
#include "matting/MattePass.h"

namespace {

class BackgroundPass : public vyrtest::GlTest {};

struct Change {
    const char* what;
    std::array<float, 3> colour;  // what the pixel shows in the second frame (the scene is 0.4 grey)
    float person;                 // the probability the rule gives
};

// The model starts with a brightness spread of 0.04 (variance 0.0016) and a chromaticity spread
// of 0.02; a pixel is a person from 2.5 to 4.5 deviations (smoothstep), and a darker pixel with
// its chromaticity kept counts as shadow down to 0.55 of the learnt brightness.
const Change kChanges[] = {
    {"unchanged", {0.4f, 0.4f, 0.4f}, 0.0f},
    {"2 deviations brighter", {0.48f, 0.48f, 0.48f}, 0.0f},
    {"3.5 deviations brighter: half way", {0.54f, 0.54f, 0.54f}, 0.5f},
    {"5 deviations brighter", {0.6f, 0.6f, 0.6f}, 1.0f},
    {"a shadow: six tenths as bright, same colour (4 deviations darker)", {0.24f, 0.24f, 0.24f}, 0.0f},
    {"a dark figure: a quarter as bright", {0.1f, 0.1f, 0.1f}, 1.0f},
    {"another colour of the same brightness", {0.6f, 0.3f, 0.3f}, 1.0f},
};

std::vector<float> ReadTarget(const matting::MatteTarget& target) {
    std::vector<float> pixels(static_cast<std::size_t>(target.width) * target.height * 4);
    ffglex::ScopedFBOBinding binding(target.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

TEST_F(BackgroundPass, EachKindOfChangeGetsTheProbabilityOfItsDeviations) {
    constexpr int kCount = static_cast<int>(std::size(kChanges));
    const int width = kCount, height = 2;
    std::vector<float> scene(static_cast<std::size_t>(width) * height * 4, 0.4f), changed = scene;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            scene[i + 3] = changed[i + 3] = 1.0f;
            for (int c = 0; c < 3; ++c) changed[i + c] = kChanges[x].colour[c];
        }
    // Nearest filtering: the pass's four taps around a pixel's centre all read that pixel.
    const GLuint sceneTexture = vyrtest::CreateFloatTexture(width, height, scene);
    const GLuint changedTexture = vyrtest::CreateFloatTexture(width, height, changed);

    matting::BackgroundModel model;
    ASSERT_TRUE(model.Initialise(width, height));
    {
        matting::MatteStateGuard guard;
        model.Update({sceneTexture, 1.0f, 1.0f, width, height}, 0.1f);    // learns the scene afresh
        model.Update({changedTexture, 1.0f, 1.0f, width, height}, 0.1f);  // the changes
    }
    const std::vector<float> person = ReadTarget(model.Person());
    for (int x = 0; x < kCount; ++x)
        for (int y = 0; y < height; ++y)
            EXPECT_NEAR(person[(static_cast<std::size_t>(y) * width + x) * 4], kChanges[x].person, 1e-3)
                << kChanges[x].what;
    model.Release();
    glDeleteTextures(1, &sceneTexture);
    glDeleteTextures(1, &changedTexture);
}

// The model's rule for one grey pixel's brightness, frame by frame (its chromaticity never
// changes): the mean learns at the rate (or 1 / frames learnt while it warms up), a tenth of it
// where it sees a person, at least the relearn rate inside a region being relearnt; the spread
// learns from deviations clipped at three times its own; a person from 2.5 to 4.5 deviations.
struct GreyPixel {
    double mean = 0.0, variance = 0.0016, learnt = 1.0;

    static double Smoothstep(double a, double b, double x) {
        const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    }
    // One frame of grey `x`; the person probability.
    double Learn(double x, double rate, bool relearnt) {
        const double d = x - mean;
        const double deviation = std::fabs(d) / std::sqrt(std::max(variance, 0.0004));
        const double person = Smoothstep(2.5, 4.5, deviation);  // (never a shadow here: far darker)
        const double frames = learnt + 1.0;
        double a = std::max(rate, frames < 25.0 ? 1.0 / frames : 0.0) * (1.0 + (0.1 - 1.0) * person);
        if (relearnt) a = std::max(a, 0.4);
        mean += a * d;
        learnt = std::min(frames, 25.0);
        variance = std::max(variance + a * (std::min(d * d, 9.0 * variance) - variance), 0.0001);
        return person;
    }
};

// A figure that was learnt into the scene leaves it: where the caller says to relearn, the place
// it left is learnt again within frames, elsewhere it stays keyed (a ghost) for far longer.
TEST_F(BackgroundPass, RelearntRegionsForgetAGhostQuickly) {
    constexpr int kWidth = 8, kHeight = 2;
    constexpr float kRate = 0.1f;
    constexpr double kFigure = 0.1, kScene = 0.4;
    auto flat = [](double grey) {
        std::vector<float> texels(static_cast<std::size_t>(kWidth) * kHeight * 4, static_cast<float>(grey));
        for (std::size_t i = 3; i < texels.size(); i += 4) texels[i] = 1.0f;
        return texels;
    };
    const GLuint figureTexture = vyrtest::CreateFloatTexture(kWidth, kHeight, flat(kFigure));
    const GLuint sceneTexture = vyrtest::CreateFloatTexture(kWidth, kHeight, flat(kScene));
    // The left half is relearnt, up to the middle of the frame.
    const std::vector<matting::RelearnRegion> leftHalf = {{0.0f, 0.0f, 0.5f, 1.0f}};

    matting::BackgroundModel model;
    ASSERT_TRUE(model.Initialise(kWidth, kHeight));
    GreyPixel kept, relearnt;
    {
        matting::MatteStateGuard guard;
        // The figure stands there while the scene is learnt from its first frame.
        model.Update({figureTexture, 1.0f, 1.0f, kWidth, kHeight}, kRate);
        kept.mean = relearnt.mean = kFigure;
        for (int frame = 1; frame < 40; ++frame) {
            model.Update({figureTexture, 1.0f, 1.0f, kWidth, kHeight}, kRate);
            kept.Learn(kFigure, kRate, false);
            relearnt.Learn(kFigure, kRate, false);
        }
    }
    // It leaves: the empty scene is a ghost to the model, relearnt on the left only.
    for (int frame = 0; frame < 6; ++frame) {
        {
            matting::MatteStateGuard guard;
            model.Update({sceneTexture, 1.0f, 1.0f, kWidth, kHeight}, kRate, leftHalf);
        }
        const double keptPerson = kept.Learn(kScene, kRate, false);
        const double relearntPerson = relearnt.Learn(kScene, kRate, true);
        const std::vector<float> person = ReadTarget(model.Person());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_NEAR(person[(static_cast<std::size_t>(y) * kWidth + x) * 4], x < kWidth / 2 ? relearntPerson : keptPerson,
                            1e-3)
                    << "frame " << frame << " after the figure left, column " << x;
    }
    EXPECT_LT(relearnt.Learn(kScene, kRate, true), 0.05) << "the relearnt place is empty within a few frames";
    EXPECT_GT(kept.Learn(kScene, kRate, false), 0.95) << "elsewhere the ghost stays";
    model.Release();
    glDeleteTextures(1, &figureTexture);
    glDeleteTextures(1, &sceneTexture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
