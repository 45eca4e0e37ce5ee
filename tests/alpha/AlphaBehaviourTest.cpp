// What each of Vyr Alpha's parameters does to its picture, through the built module: the Matte
// view shows the Output view's alpha, the Output view is the input premultiplied by the matte,
// Relearn forgets the learnt background, Threshold's ends select nothing and everything, and
// Grow widens or narrows the matte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "PictureChecks.h"

namespace {

using vyrtest::ModuleUnderTest;
using namespace vyrtest::alpha;

// The photograph of a footballer: the network finds him, with soft edges where his outline is
// unclear.
const std::string kMessi = std::string(VYR_OPENCV_SAMPLES) + "/messi5.jpg";

class AlphaBehaviour : public AlphaModuleTest {
protected:
    Picture messi;

    void SetUp() override {
        AlphaModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        messi = LoadPicture(kMessi, error);
        ASSERT_FALSE(messi.rgba.empty()) << error;
    }
};

// The input's colour at a pixel of a picture stored bottom-up, as the plug-in reads it.
float InputChannel(const Picture& picture, int x, int y, int channel) {
    return picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + channel] / 255.0f;
}

TEST_F(AlphaBehaviour, MatteViewShowsTheOutputsAlphaInGrey) {
    headless::InputTexture input = Upload(messi);
    AlphaInstance instance(module, messi.width, messi.height);
    ASSERT_TRUE(instance.Started());
    // No smoothing: both views show the matte of the same frame.
    instance.Set({{kMode, kPerson}, {kSmoothTime, 0.0f}});
    ASSERT_EQ(instance.Run(input), FF_SUCCESS);
    const vyrtest::FloatImage output = instance.Read();
    instance.Set(kView, kMatteView);
    ASSERT_EQ(instance.Run(input), FF_SUCCESS);
    const vyrtest::FloatImage matte = instance.Read();

    int partial = 0;
    for (int y = 0; y < output.height; ++y)
        for (int x = 0; x < output.width; ++x) {
            const float alpha = output.at(x, y)[3];
            const std::array<float, 4> grey = matte.at(x, y);
            ASSERT_NEAR(grey[0], alpha, 1e-5f) << x << "," << y;
            ASSERT_EQ(grey[1], grey[0]) << x << "," << y;
            ASSERT_EQ(grey[2], grey[0]) << x << "," << y;
            ASSERT_EQ(grey[3], 1.0f) << x << "," << y;
            partial += alpha > 0.05f && alpha < 0.95f;
        }
    EXPECT_GT(partial, 100) << "the soft band gives partial alphas to compare";
    EXPECT_GT(Count(AlphaAbove(output)), output.pixels.size() / 4 / 20) << "the player covers part of the frame";
    input.release();
}

TEST_F(AlphaBehaviour, OutputIsTheInputPremultipliedByTheMatte) {
    // A padded input texture: the padding's loud colour must not reach the picture.
    headless::InputTexture input(messi.rgba, messi.width, messi.height, messi.width + 12, messi.height + 10);
    for (float mode : {kPerson, kPersonAndBackground, kAuto}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        AlphaInstance instance(module, messi.width, messi.height);
        ASSERT_TRUE(instance.Started());
        instance.Set(kMode, mode);
        ASSERT_EQ(instance.Run(input, 3), FF_SUCCESS);
        const vyrtest::FloatImage output = instance.Read();
        ASSERT_TRUE(vyrtest::ValidPremultiplied(output.pixels));
        double worst = 0.0;
        for (int y = 0; y < output.height; ++y)
            for (int x = 0; x < output.width; ++x) {
                const std::array<float, 4> drawn = output.at(x, y);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, static_cast<double>(std::fabs(drawn[c] - InputChannel(messi, x, y, c) * drawn[3])));
            }
        // The output is float, the input's bytes exact in it: only float rounding is left.
        EXPECT_LT(worst, 1e-5);
    }
    input.release();
}

TEST_F(AlphaBehaviour, RelearnForgetsTheBackground) {
    const std::uint32_t width = 320, height = 180;
    const Mask figure = StandingFigure(width, height, 0.5, 0.6);
    headless::InputTexture empty = Upload(StillScene(width, height, 3));
    headless::InputTexture withFigure = Upload(StillScene(width, height, 3, &figure));
    // With smoothing or without: the frame of the Relearn already shows the scene as learnt anew.
    for (float smoothTime : {0.0f, 0.1f}) {
        SCOPED_TRACE(::testing::Message() << "Smooth Time " << smoothTime);
        AlphaInstance instance(module, width, height);
        ASSERT_TRUE(instance.Started());
        instance.Set(HardMatte(kBackground));
        instance.Set(kSmoothTime, smoothTime);
        ASSERT_EQ(instance.Run(empty, 30), FF_SUCCESS);
        ASSERT_EQ(instance.Run(withFigure, 10), FF_SUCCESS);
        ASSERT_GT(Covered(AlphaAbove(instance.Read()), figure), 0.9) << "the figure stands out from the learnt scene";

        instance.Fire(kRelearn);
        ASSERT_EQ(instance.Run(withFigure), FF_SUCCESS);
        EXPECT_EQ(Count(AlphaAbove(instance.Read(), 0.0f)), 0u) << "the scene with the figure is the background now";
        ASSERT_EQ(instance.Run(withFigure, 10), FF_SUCCESS);
        EXPECT_EQ(Count(AlphaAbove(instance.Read(), 0.0f)), 0u) << "and stays so";
    }
    empty.release();
    withFigure.release();
}

TEST_F(AlphaBehaviour, ThresholdEndsSelectNothingAndEverything) {
    headless::InputTexture input = Upload(messi);
    const std::size_t pixels = static_cast<std::size_t>(messi.width) * messi.height;
    struct ThresholdCase {
        const char* what;
        float threshold, softness;
        std::size_t expected;  // pixels whose alpha is above 0
    };
    // Measured, hard: 5863 pixels at Threshold 1 and 17224 short of the whole frame at Threshold
    // 0 (the guided filter's output runs past 0 and 1 and is thresholded as it is).
    const ThresholdCase cases[] = {
        {"threshold 1, hard", 1.0f, 0.0f, 0},
        {"threshold 1, default softness", 1.0f, 0.2f, 0},
        {"threshold 1, softest", 1.0f, 1.0f, 0},
        {"threshold 0, hard", 0.0f, 0.0f, pixels},
    };
    for (const ThresholdCase& c : cases) {
        AlphaInstance instance(module, messi.width, messi.height);
        ASSERT_TRUE(instance.Started());
        instance.Set({{kMode, kPerson}, {kThreshold, c.threshold}, {kSoftness, c.softness}});
        ASSERT_EQ(instance.Run(input, 2), FF_SUCCESS);
        EXPECT_EQ(Count(AlphaAbove(instance.Read(), 0.0f)), c.expected) << c.what;
    }
    input.release();
}

TEST_F(AlphaBehaviour, GrowWidensAndShrinksTheMatte) {
    headless::InputTexture input = Upload(messi);
    const float grows[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    std::vector<std::size_t> counts;
    for (float grow : grows) {
        AlphaInstance instance(module, messi.width, messi.height);
        ASSERT_TRUE(instance.Started());
        instance.Set(HardMatte(kPerson));
        instance.Set(kGrow, grow);
        ASSERT_EQ(instance.Run(input), FF_SUCCESS);
        counts.push_back(Count(AlphaAbove(instance.Read())));
    }
    // Measured pixels in the matte, from Grow -1 to 1: 6643, 12619, 23775, 37463, 51426. Each
    // step of a half adds more than a tenth of the ungrown matte.
    for (std::size_t i = 0; i + 1 < counts.size(); ++i)
        EXPECT_GT(counts[i + 1], counts[i] + counts[2] / 10)
            << "Grow " << grows[i + 1] << " (" << counts[i + 1] << " pixels) against " << grows[i] << " ("
            << counts[i] << ")";
    input.release();
}

}  // namespace
