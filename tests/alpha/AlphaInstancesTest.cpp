// Many instances of Vyr Alpha in one GL context, as a host with several layers runs them: what
// one instance holds on the GPU beyond what the context's instances share, measured by the
// object census (texture sizes times the bytes of their texels, and buffers), against a budget;
// and eight instances at 1920x1080, each with its own picture, frame after frame, with no GL
// error and no object made after their first frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "headless/core/GlObjectCensus.h"

namespace {

using vyrtest::ModuleUnderTest;
using namespace vyrtest::alpha;

// What one instance may hold at 1920x1080 beyond what the instances of a context share.
constexpr double kBudgetMegabytes = 64.0;
constexpr double kMegabyte = 1024.0 * 1024.0;

double Megabytes(const headless::GlObjectCensus& census) {
    return static_cast<double>(census.textureBytes + census.bufferBytes) / kMegabyte;
}

class AlphaInstances : public AlphaModuleTest {};

struct MemoryCase {
    const char* name;
    std::uint32_t width, height;
    float mode;
};

const MemoryCase kMemoryCases[] = {
    {"Person at 1280x720", 1280, 720, kPerson},
    {"Person + Background at 1280x720", 1280, 720, kPersonAndBackground},
    {"Person at 1920x1080", 1920, 1080, kPerson},
    {"Background at 1920x1080", 1920, 1080, kBackground},
    {"Person + Background at 1920x1080", 1920, 1080, kPersonAndBackground},
    {"Auto at 1280x720", 1280, 720, kAuto},
    {"Auto at 1920x1080", 1920, 1080, kAuto},
};

// The first instance in a context brings what is shared (the network's constants, programs and
// scratch); a second of the same kind brings only its own.
TEST_F(AlphaInstances, EachInstanceHoldsLittleBeyondWhatTheContextShares) {
    for (const MemoryCase& row : kMemoryCases) {
        SCOPED_TRACE(row.name);
        const Picture picture = StillScene(row.width, row.height, 5);
        headless::InputTexture input = Upload(picture);
        headless::HostFramebuffer output(row.width, row.height);
        const headless::GlObjectCensus before = headless::GlObjectCensus::take();
        FFInstanceID first = module.Instantiate(row.width, row.height);
        ASSERT_NE(first, nullptr);
        module.SetParameter(first, kMode, row.mode);
        for (int frame = 0; frame < 2; ++frame) module.RunFrame(first, input, output, frame / 30.0);
        const headless::GlObjectCensus one = headless::GlObjectCensus::take();
        FFInstanceID second = module.Instantiate(row.width, row.height);
        ASSERT_NE(second, nullptr);
        module.SetParameter(second, kMode, row.mode);
        for (int frame = 0; frame < 2; ++frame) module.RunFrame(second, input, output, frame / 30.0);
        const headless::GlObjectCensus two = headless::GlObjectCensus::take();
        const double own = Megabytes(two) - Megabytes(one);
        const double shared = Megabytes(one) - Megabytes(before) - own;
        std::printf("[ measured ] %s: %.1f MB per instance, %.1f MB shared per context\n", row.name, own, shared);
        if (row.width == 1920) {
            EXPECT_LE(own, kBudgetMegabytes);
        }
        EXPECT_GE(shared, 0.0);
        module.Deinstantiate(second);
        module.Deinstantiate(first);
        EXPECT_EQ(headless::growth(before, headless::GlObjectCensus::take()), "") << "everything given back";
        output.release();
        input.release();
    }
}

// Four in Person mode and four in Auto, each fed a picture of its own.
TEST_F(AlphaInstances, EightAtFullHdRunSideBySideWithNoErrorAndNoGrowth) {
    constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
    constexpr int kInstances = 8, kFirstFrames = 2, kLaterFrames = 3;
    std::vector<std::unique_ptr<headless::InputTexture>> inputs;
    std::vector<FFInstanceID> instances;
    headless::HostFramebuffer output(kWidth, kHeight);
    for (int i = 0; i < kInstances; ++i) {
        Mask truth;
        const Picture picture = SynthFrame(kWidth, kHeight, static_cast<std::uint64_t>(i + 1), 1.0, 4.0, truth);
        inputs.push_back(std::make_unique<headless::InputTexture>(picture.rgba, picture.width, picture.height));
        instances.push_back(module.Instantiate(kWidth, kHeight));
        ASSERT_NE(instances.back(), nullptr);
        module.SetParameter(instances.back(), kMode, i < kInstances / 2 ? kPerson : kAuto);
    }
    auto runFrames = [&](int first, int count) {
        for (int frame = first; frame < first + count; ++frame)
            for (int i = 0; i < kInstances; ++i)
                ASSERT_EQ(module.RunFrame(instances[i], *inputs[i], output, frame / 30.0), FF_SUCCESS)
                    << "instance " << i << " frame " << frame;
    };
    runFrames(0, kFirstFrames);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const headless::GlObjectCensus settled = headless::GlObjectCensus::take();
    runFrames(kFirstFrames, kLaterFrames);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const headless::GlObjectCensus later = headless::GlObjectCensus::take();
    EXPECT_EQ(headless::growth(settled, later), "");
    EXPECT_EQ(later.textureBytes, settled.textureBytes);
    std::printf("[ measured ] eight instances at %ux%u: %.1f MB of textures and buffers in the context\n", kWidth,
                kHeight, Megabytes(later));
    for (FFInstanceID instance : instances) module.Deinstantiate(instance);
    for (auto& input : inputs) input->release();
    output.release();
}

}  // namespace
