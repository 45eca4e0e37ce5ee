// The pose runner on a photograph in a host-like texture (larger than the picture, the rest
// filled with another colour): its crop with the picture's edges repeated, its answers read back
// without a wait and matched with the float64 evaluation of the .tflite file on the same crop
// cut on the processor; reads in flight kept in order and bounded; the host's state handed back;
// nothing left behind.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ReferenceNetwork.h"
#include "TfliteFloat64.h"
#include "network/NetworkWarmup.h"
#include "network/PoseRunner.h"
#include "network/runtime/ProgramWarmup.h"
#include "network/runtime/TensorTexture.h"

namespace {

using network::PoseRunner;

// The photograph bottom row first, in the bottom left corner of a textureWidth x textureHeight
// RGBA texture whose other texels are magenta: what the crop must never read.
GLuint PictureTexture(const std::string& path, int textureWidth, int textureHeight, int& width, int& height) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) return 0;
    width = bgr.cols;
    height = bgr.rows;
    std::vector<float> rgba(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
    for (int y = 0; y < textureHeight; ++y)
        for (int x = 0; x < textureWidth; ++x) {
            float* texel = &rgba[(static_cast<std::size_t>(y) * textureWidth + x) * 4];
            if (x >= width || y >= height) {
                texel[0] = 1.0f, texel[1] = 0.0f, texel[2] = 1.0f, texel[3] = 1.0f;
                continue;
            }
            const cv::Vec3b pixel = bgr.at<cv::Vec3b>(height - 1 - y, x);
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<float>(pixel[2 - c] / 255.0);
            texel[3] = 1.0f;
        }
    return vyrtest::CreateFloatTexture(textureWidth, textureHeight, rgba, GL_RGBA8, GL_LINEAR);
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

class PoseRunnerTest : public vyrtest::GlTest {};

TEST_F(PoseRunnerTest, AnswersACropOfAPhotographAsTheFloat64EvaluationDoesWithoutWaiting) {
    const std::string path = std::string(VYR_OPENCV_SAMPLES) + "/messi5.jpg";
    int width = 0, height = 0;
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    const GLuint picture = PictureTexture(path, 640, 384, width, height);
    ASSERT_NE(picture, 0u) << path;
    const network::NetworkDescription& pose = network::PoseLandmarkNetwork();

    PoseRunner runner;
    network::HostFormats host;
    host.input = GL_RGBA8;
    host.inputWidth = 640;
    host.inputHeight = 384;
    runner.RequestPrograms(pose, host);
    for (int slice = 0; slice < 400 && !runner.ProgramsReady() && !runner.ProgramsFailed(); ++slice)
        network::AdvanceWarmup(50.0);
    ASSERT_TRUE(runner.ProgramsReady());
    ASSERT_TRUE(runner.Initialise(pose)) << runner.Error();

    // Messi (x 70..455, y 60..335 from the top of the 548x342 picture): a square of 480 reaching
    // 42 pixels above the picture's top and 96 below its bottom, where the edges repeat.
    const double left = 22.0, topFromTop = -42.0, side = 480.0;
    const network::PoseCrop crop{static_cast<float>(left), static_cast<float>(height - topFromTop),
                                 static_cast<float>(side)};

    // A host's state around the run, handed back as it was.
    GLuint hostFramebuffer = 0, hostPack = 0;
    glGenFramebuffers(1, &hostFramebuffer);
    glGenBuffers(1, &hostPack);
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, hostPack);
    glViewport(3, 4, 50, 60);
    ASSERT_TRUE(runner.Run(picture, width, height, crop, 7));
    network::PoseAnswer answer;
    const PoseRunner::PollResult first = runner.Poll(answer);  // never waits: done or not yet
    EXPECT_TRUE(first == PoseRunner::PollResult::Pending || first == PoseRunner::PollResult::Completed);
    GLint drawBinding = 0, readBinding = 0, packBinding = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBinding);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(drawBinding, static_cast<GLint>(hostFramebuffer));
    EXPECT_EQ(readBinding, static_cast<GLint>(hostFramebuffer));
    EXPECT_EQ(packBinding, static_cast<GLint>(hostPack));
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], 60);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteFramebuffers(1, &hostFramebuffer);
    glDeleteBuffers(1, &hostPack);

    if (first != PoseRunner::PollResult::Completed) {
        glFinish();  // the test waits; the runner does not
        ASSERT_EQ(runner.Poll(answer), PoseRunner::PollResult::Completed);
    }
    EXPECT_EQ(answer.tag, 7u);
    EXPECT_EQ(runner.Poll(answer), PoseRunner::PollResult::Idle);

    std::string error;
    const vyrtest::RefTensor input = vyrtest::LoadSquareCrop(path, left, topFromTop, side, 256, error);
    ASSERT_FALSE(input.Empty()) << error;
    const std::vector<double> reference = vyrtest::RunTfliteFloat64(
        {VYR_NUMPY_PYTHON, VYR_TFLITE_FLOAT64_SCRIPT, VYR_POSE_MODEL_FILE}, input, {"Identity", "Identity_1"}, error);
    ASSERT_EQ(reference.size(), 196u) << error;
    ASSERT_GE(reference[195], 0.5);
    // The crop itself, as the network read it, against the processor's: the same square, the
    // picture's edge rows repeated above and below it and never the texture's magenta past it.
    // Both interpolate the same 8-bit texels (the GPU in float, fetching texels itself), so
    // they differ by float rounding: 1e-4 is a hundredth of one 8-bit step.
    const std::vector<float> gpuInput = network::ReadTensor(runner.Network().Input());
    ASSERT_EQ(gpuInput.size(), input.values.size());
    double worstInput = 0.0;
    for (std::size_t i = 0; i < gpuInput.size(); ++i)
        worstInput = std::max(worstInput, std::fabs(gpuInput[i] - input.values[i]));
    EXPECT_LE(worstInput, 1e-4);
    double worstPixels = 0.0, worstTexture = 0.0;
    int visible = 0;
    for (int i = 0; i < network::kPoseLandmarks; ++i) {
        const double* expected = &reference[i * 5];
        if (Sigmoid(expected[3]) < 0.5) continue;
        ++visible;
        const double pixels = std::max(std::fabs(answer.landmarks[i].x - expected[0]),
                                       std::fabs(answer.landmarks[i].y - expected[1]));
        worstPixels = std::max(worstPixels, pixels);
        EXPECT_LE(pixels, 1.5) << "landmark " << i;
        // In the texture's pixels: x from the crop's left, y up from the picture's bottom.
        const double textureX = left + expected[0] * side / 256.0;
        const double textureY = height - (topFromTop + expected[1] * side / 256.0);
        worstTexture = std::max({worstTexture, std::fabs(answer.TextureX(i) - textureX),
                                 std::fabs(answer.TextureY(i) - textureY)});
    }
    EXPECT_GE(visible, 15);
    EXPECT_LE(worstTexture, 1.5 * side / 256.0);
    EXPECT_NEAR(answer.flag, reference[195], 0.02);
    std::printf("[ measured ] runner on messi5: crop within %.3g of the processor's; %d visible landmarks, worst "
                "%.3g input px from float64 (%.3g texture px); flag %.4f vs %.4f\n",
                worstInput, visible, worstPixels, worstTexture, answer.flag, reference[195]);

    // Reads in flight: up to kReadsInFlight, answered in the order run, then refused.
    for (int k = 0; k < PoseRunner::kReadsInFlight; ++k) ASSERT_TRUE(runner.Run(picture, width, height, crop, 100 + k));
    EXPECT_FALSE(runner.Run(picture, width, height, crop, 200));
    glFinish();
    for (int k = 0; k < PoseRunner::kReadsInFlight; ++k) {
        network::PoseAnswer again;
        ASSERT_EQ(runner.Poll(again), PoseRunner::PollResult::Completed);
        EXPECT_EQ(again.tag, static_cast<std::uint32_t>(100 + k));
        EXPECT_EQ(again.landmarks[0].x, answer.landmarks[0].x);  // the same crop, the same bits
    }
    EXPECT_EQ(runner.Poll(answer), PoseRunner::PollResult::Idle);

    runner.Release();
    glDeleteTextures(1, &picture);
    const vyrtest::GlObjectCounts after = vyrtest::CountGlObjects();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.framebuffers, before.framebuffers);
    EXPECT_EQ(after.buffers, before.buffers);
}

TEST_F(PoseRunnerTest, RefusesANetworkThatIsNotAPoseNetworkAndLeavesNothingBehind) {
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    PoseRunner runner;
    EXPECT_FALSE(runner.Initialise(network::GeneralSegmentationNetwork()));
    EXPECT_FALSE(runner.IsReady());
    EXPECT_FALSE(runner.Error().empty());
    EXPECT_FALSE(runner.Run(0, 10, 10, {}, 1));
    runner.Release();
    const vyrtest::GlObjectCounts after = vyrtest::CountGlObjects();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.buffers, before.buffers);
}

}  // namespace
