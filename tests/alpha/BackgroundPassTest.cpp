// The learnt background's GLSL pass on crafted frames, in-process: after it has learnt a flat
// grey scene, the person probability of each kind of change is the one its rule gives, worked
// out here from the rule's own terms (deviations of a known spread; a shadow is darker with its
// colour kept) rather than from the shader's code.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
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

}  // namespace
