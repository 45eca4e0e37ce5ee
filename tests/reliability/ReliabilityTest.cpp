// What real hosts do to a plug-in over hours: create and destroy instances in one or two
// contexts, resize every frame, send nonsense parameter values. Every frame must succeed,
// leave no GL error, draw a valid premultiplied picture, and every instance must leave
// nothing behind.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "PictureChecks.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::ModuleUnderTest;

// Runs the plug-in through long instance churn, repeated full teardown, abrupt resizes and
// senseless parameter values, and checks each result from outside. The fixture loads the module,
// and each test creates instances, feeds them a synthetic picture of a person through an input
// texture and draws into a framebuffer it owns. Leaks are found by comparing GL object counts, and
// heap use in the churn test, with earlier readings. Where the picture matters, the target is read
// back as floats and checked for valid premultiplied colour.
std::vector<std::uint8_t> personPicture(std::uint32_t width, std::uint32_t height) {
    // Pixels outside the figure stay transparent black, which is valid premultiplied colour.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const float dx = (x + 0.5f) / width - 0.5f, dy = (y + 0.5f) / height - 0.45f;
            // An ellipse centred at 0.5, 0.45 of the picture. Its half width is sqrt(0.25 / 9), a
            // sixth of the width, and its half height sqrt(0.25 / 2.5), about 0.32 of the height.
            if (dx * dx * 9.0f + dy * dy * 2.5f < 0.25f) {
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                // The ramps stay within a byte: at most 60 + 119 = 179 here and 40 + 149 = 189 for
                // blue.
                p[0] = static_cast<std::uint8_t>(60 + x % 120);
                p[1] = 90;
                p[2] = static_cast<std::uint8_t>(40 + y % 150);
                p[3] = 255;
            }
        }
    return pixels;
}

class Reliability : public vyrtest::GlTest {
protected:
    ModuleUnderTest module{VYR_MODULE_PATH};
    void SetUp() override {
        vyrtest::GlTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be tested
        // again before going on.
        if (IsSkipped()) return;
        ASSERT_TRUE(module.Loaded()) << module.error;
    }
};

TEST_F(Reliability, LifecycleChurnLeavesNoGlObjectAndNoHeapGrowth) {
    std::string error;
    auto secondContext = headless::GlContext::createDefault(error);
    ASSERT_TRUE(secondContext) << error;
    headless::GlContext* contexts[] = {context.get(), secondContext.get()};

    // One long-lived instance per context keeps the linked programs, as a host with an effect
    // on another layer would; every churned instance must still return every object it made.
    struct PerContext {
        FFInstanceID anchor = nullptr;
        std::unique_ptr<headless::InputTexture> input;
        std::unique_ptr<headless::HostFramebuffer> output;
        vyrtest::GlObjectCounts baseline;
    } state[2];
    // Instances and GL objects belong to the context that is current when they are made, so each
    // context is made current before its own set is built.
    for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(contexts[c]->makeCurrent());
        state[c].anchor = module.Instantiate(96, 12);
        ASSERT_NE(state[c].anchor, nullptr);
        state[c].input = std::make_unique<headless::InputTexture>(personPicture(96, 54), 96, 54, 112, 64);
        state[c].output = std::make_unique<headless::HostFramebuffer>(96, 12, headless::HostFramebuffer::Format::RGBA32F);
        // Counted after the anchor, texture and framebuffer exist, so a churned instance must
        // bring the count back to exactly this value.
        state[c].baseline = vyrtest::CountGlObjects(2048);
    }

    std::mt19937 random(7);
    // The sizes never exceed the 96 by 12 output that both contexts draw into.
    std::uniform_int_distribution<int> width(1, 96), height(1, 12);
    constexpr int kCycles = 200;
    // Mesa's software renderer keeps texture storage in the process heap and frees it some
    // time after deletion, so single readings swing by megabytes. The lowest reading of each
    // half of the run is stable: a leak makes the second half's lowest climb with the cycles.
    std::size_t lowestFirstHalf = SIZE_MAX, lowestSecondHalf = SIZE_MAX;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const int c = cycle % 2;  // the two contexts in turn
        ASSERT_TRUE(contexts[c]->makeCurrent());
        const FFInstanceID instance =
            module.Instantiate(static_cast<FFUInt32>(width(random)), static_cast<FFUInt32>(height(random)));
        ASSERT_NE(instance, nullptr) << "cycle " << cycle;
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_EQ(module.RunFrame(instance, *state[c].input, *state[c].output, frame / 60.0), FF_SUCCESS);
        ASSERT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "cycle " << cycle;
        // Checks cycles 1, 26, 51 and so on up to 176. The step of 25 is odd, so the checks
        // alternate between the two contexts.
        if (cycle % 25 == 1) {
            ASSERT_EQ(vyrtest::CountGlObjects(2048), state[c].baseline) << "cycle " << cycle;
        }
        // Waits for outstanding GL work, so that the heap is not read while drawing is still under
        // way.
        glFinish();
        const std::size_t heap = mallinfo2().uordblks;
        // The first 20 cycles are left out as warm-up; the two windows, 20 to 109 and 110 to 199,
        // hold 90 cycles each.
        if (cycle >= 20 && cycle < 110) lowestFirstHalf = std::min(lowestFirstHalf, heap);
        if (cycle >= 110) lowestSecondHalf = std::min(lowestSecondHalf, heap);
    }
    // 32 KiB over 90 cycles: a leak of a few hundred bytes per instance shows.
    EXPECT_LT(lowestSecondHalf, lowestFirstHalf + 32 * 1024)
        << "lowest heap in use grew from " << lowestFirstHalf << " to " << lowestSecondHalf;

    // Each anchor, texture and framebuffer is destroyed with its own context current. Going
    // backwards ends on context 0, the fixture's own.
    for (int c = 1; c >= 0; --c) {
        ASSERT_TRUE(contexts[c]->makeCurrent());
        EXPECT_EQ(module.Deinstantiate(state[c].anchor), FF_SUCCESS);
        state[c].input->release();
        state[c].output->release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    secondContext->releaseCurrent();
    // Releasing the second context can leave none current, so the fixture gets its own back before
    // teardown.
    ASSERT_TRUE(context->makeCurrent());
}

TEST_F(Reliability, LastInstanceOutDeletesEverything) {
    headless::InputTexture input(personPicture(64, 8), 64, 8);
    headless::HostFramebuffer output(64, 8);
    // No anchor lives here, unlike in the churn test. Each cycle goes from no instance to one and
    // back, so objects shared between instances must go too, and the next cycle must be able to
    // build them again.
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects(2048);
    for (int cycle = 0; cycle < 3; ++cycle) {
        const FFInstanceID instance = module.Instantiate(64, 8);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(module.RunFrame(instance, input, output, 0.0), FF_SUCCESS);
        ASSERT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
        EXPECT_EQ(vyrtest::CountGlObjects(2048), before) << "cycle " << cycle;
    }
    input.release();
    output.release();
}

TEST_F(Reliability, ResizeStorm) {
    const FFInstanceID instance = module.Instantiate(64, 36);
    ASSERT_NE(instance, nullptr);
    // The viewport, the picture inside the texture, and the allocated texture, which is at least
    // as large as the picture in each row below.
    struct Step {
        std::uint32_t viewportWidth, viewportHeight;
        std::uint32_t inputWidth, inputHeight, hardwareWidth, hardwareHeight;
    };
    // One instance lives through all the rows, from a single pixel and one-pixel strips to 5120 by
    // 2880, and ends at the size it was created with.
    const Step steps[] = {
        {1, 1, 64, 36, 64, 36},          {160, 90, 64, 36, 128, 64},  {90, 160, 200, 20, 256, 32},
        {1, 200, 33, 17, 48, 32},        {200, 1, 1, 1, 1, 1},        {5120, 2880, 64, 36, 64, 48},
        {17, 13, 300, 300, 512, 512},    {64, 36, 64, 36, 64, 36},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.viewportWidth << "x" << step.viewportHeight << " from "
                                          << step.inputWidth << "x" << step.inputHeight);
        const FFGLViewportStruct viewport{0, 0, step.viewportWidth, step.viewportHeight};
        // The instance is told the new size before the framebuffer of that size is drawn into.
        ASSERT_EQ(module.Answer(FF_RESIZE, &viewport, instance), FF_SUCCESS);
        headless::InputTexture input(personPicture(step.inputWidth, step.inputHeight), step.inputWidth,
                                     step.inputHeight, step.hardwareWidth, step.hardwareHeight);
        headless::HostFramebuffer output(step.viewportWidth, step.viewportHeight,
                                         headless::HostFramebuffer::Format::RGBA32F);
        // The second frame runs at the new size with whatever state the first one left.
        for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(module.RunFrame(instance, input, output, frame / 60.0), FF_SUCCESS);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(vyrtest::ValidPremultiplied(output.readFloat()));
        input.release();
        output.release();
    }
    EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
}

TEST_F(Reliability, BadParameterValues) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, -1.0f, 1.0e6f};
    headless::InputTexture input(personPicture(64, 8), 64, 8, 64, 16);
    // A float target keeps NaN and values outside 0 to 1, which an 8-bit target would hide by
    // clamping.
    headless::HostFramebuffer output(64, 8, headless::HostFramebuffer::Format::RGBA32F);
    const FFUInt32 count = module.Answer(FF_GET_NUM_PARAMETERS, 0u);

    const FFInstanceID instance = module.Instantiate(64, 8);
    ASSERT_NE(instance, nullptr);
    // Defaults are read before any parameter is changed and are used to undo each round of bad
    // values.
    std::vector<float> defaults;
    for (FFUInt32 i = 0; i < count; ++i)
        defaults.push_back(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_DEFAULT, i)));

    // Shared by both loops below and only ever raised, so the time given to the instance never
    // runs backwards.
    int frame = 0;
    // Every parameter in turn, every bad value, then back to its default.
    for (FFUInt32 index = 0; index < count; ++index) {
        for (float value : bad) {
            SCOPED_TRACE(::testing::Message() << "parameter " << index << " = " << value);
            // A bad value must be accepted with success, not refused, and the frame after it must
            // still be valid.
            ASSERT_EQ(module.SetParameter(instance, index, value), FF_SUCCESS);
            ASSERT_EQ(module.RunFrame(instance, input, output, ++frame / 60.0), FF_SUCCESS);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            ASSERT_TRUE(vyrtest::ValidPremultiplied(output.readFloat()));
        }
        // Restoring the default means the next parameter is tested with the others at their
        // defaults.
        module.SetParameter(instance, index, defaults[index]);
    }
    // All at once, with debris on where a material can be chosen.
    for (float value : bad) {
        SCOPED_TRACE(::testing::Message() << "every parameter = " << value);
        // Nothing is reset between rounds; each value overwrites every parameter set by the one
        // before.
        for (FFUInt32 index = 0; index < count; ++index) module.SetParameter(instance, index, value);
        // Several frames per value give a bad number carried over from one frame to the next a
        // chance to show.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(module.RunFrame(instance, input, output, ++frame / 60.0), FF_SUCCESS);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            ASSERT_TRUE(vyrtest::ValidPremultiplied(output.readFloat()));
        }
    }
    EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
    input.release();
    output.release();
}

}  // namespace
