// The gather's smoothing over time, in-process on crafted inputs: each texel's new answer is
// followed by as much as it is decided (one minus its binary entropy) and trusted (the green its
// source gives, where the source carries one), and by `smoothing` where it is neither, as worked
// out here in double precision.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ScopedBindings.h"
#include "matting/MattePass.h"
#include "matting/MatteRefiner.h"

namespace {

// One column per case: the new answer and the trust its source gives it.
struct Answer {
    float probability;
    float trust;
};
const std::vector<Answer> kAnswers = {
    {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.9f, 1.0f}, {0.2f, 1.0f}, {0.97f, 0.5f},
    {0.97f, 0.0f}, {0.03f, 0.0f}, {0.03f, 0.25f}, {0.7f, 0.75f}, {1.0f, 0.0f}, {0.0f, 0.5f},
};
constexpr int kHeight = 3;
constexpr float kPrevious = 0.6f;  // the matte before, everywhere
constexpr float kSmoothing = 0.3f;

double Decided(double p) {
    p = std::clamp(p, 1e-6, 1.0 - 1e-6);
    return 1.0 + p * std::log2(p) + (1.0 - p) * std::log2(1.0 - p);
}

// A person-probability target: red the probability, green the trust.
matting::MatteTarget Source(const std::vector<Answer>& answers, bool constant, float value) {
    const int width = static_cast<int>(answers.size());
    std::vector<float> texels(static_cast<std::size_t>(width) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) {
            float* t = &texels[(static_cast<std::size_t>(y) * width + x) * 4];
            t[0] = constant ? value : answers[x].probability;
            t[1] = constant ? 1.0f : answers[x].trust;
            t[3] = 1.0f;
        }
    matting::MatteTarget target;
    EXPECT_TRUE(matting::CreateMatteTarget(target, width, kHeight));
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, target.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, kHeight, GL_RGBA, GL_FLOAT, texels.data());
    return target;
}

class MatteSmoothing : public vyrtest::GlTest {};

TEST_F(MatteSmoothing, FollowsDecidedTrustedAnswersAtOnceAndSmoothsTheRest) {
    const int width = static_cast<int>(kAnswers.size());
    const std::vector<float> grey(static_cast<std::size_t>(width) * kHeight * 4, 0.5f);
    const GLuint frameTexture = vyrtest::CreateFloatTexture(width, kHeight, grey);
    const matting::FrameInput input{frameTexture, 1.0f, 1.0f, width, kHeight};
    matting::MatteTarget before = Source(kAnswers, true, kPrevious), now = Source(kAnswers, false, 0.0f);

    using Second = matting::MatteRefiner::SecondSource;
    for (const Second second : {Second::ProbabilityAndTrust, Second::Probability}) {
        SCOPED_TRACE(second == Second::Probability ? "trust not given" : "trust in green");
        matting::MatteRefiner refiner;
        ASSERT_TRUE(refiner.Initialise(width, kHeight));
        std::vector<float> matte(static_cast<std::size_t>(width) * kHeight * 4);
        {
            matting::MatteStateGuard guard;
            // The first gather after a start takes its answer whole, whatever the smoothing.
            refiner.Gather(input, nullptr, &before, kSmoothing, second);
            refiner.Gather(input, nullptr, &now, kSmoothing, second);
            ffglex::ScopedFBOBinding binding(refiner.Matte().framebuffer, ffglex::ScopedFBOBinding::Target::Read);
            glReadPixels(0, 0, width, kHeight, GL_RGBA, GL_FLOAT, matte.data());
        }
        for (int x = 0; x < width; ++x) {
            const Answer& a = kAnswers[x];
            const double trust = second == Second::Probability ? 1.0 : a.trust;
            const double follow = kSmoothing + (1.0 - kSmoothing) * trust * Decided(a.probability);
            const double expected = kPrevious + (a.probability - kPrevious) * follow;
            for (int y = 0; y < kHeight; ++y)
                // The matte is kept in half floats: within a thousandth.
                EXPECT_NEAR(matte[(static_cast<std::size_t>(y) * width + x) * 4], expected, 1e-3)
                    << "answer " << a.probability << " trusted " << a.trust << " row " << y;
        }
        refiner.Release();
    }
    matting::ReleaseMatteTarget(before);
    matting::ReleaseMatteTarget(now);
    glDeleteTextures(1, &frameTexture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
