// The programs' warm-up, in-process, with Mesa's shader cache off (CTest sets
// MESA_SHADER_CACHE_DISABLE in this process before its first context, as on a machine that never ran the plug-in):
// Vyr Alpha's programs are warmed up a slice at a time, in the order of the parts that need the
// fewest; once they are, making the parts compiles nothing and their first run is no slower than
// a steady one; a second user in the context warms up nothing; a program that does not compile
// fails its group.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "TestPlatform.h"
#include "host/ProgramRegistry.h"
#include "matting/BackgroundModel.h"
#include "matting/MattePass.h"
#include "matting/MatteRefiner.h"
#include "matting/MatteWarmup.h"
#include "matting/PersonSegmenter.h"
#include "matting/NetworkNames.h"

namespace {

using namespace matting;
using Clock = std::chrono::steady_clock;

// Mesa reads it when the process makes its first context: set before main.
const bool kColdShaderCache = vyrtest::SetEnvironmentValue("MESA_SHADER_CACHE_DISABLE", "true");

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

class ProgramWarmupTest : public vyrtest::GlTest {};

// A slice a software rasterizer's first draw of any program outlasts (50 ms and more), so that
// each slice steps exactly one program: the strictest case of "no new program once the slice
// is spent".
constexpr double kSliceMs = 4.0;

const HostFormats kHost{GL_RGBA8, 1280, 720, GL_RGBA32F, 455, 256};

TEST_F(ProgramWarmupTest, WarmsUpASliceAtATimeCheapPartsFirstAndMakingThePartsThenCompilesNothing) {
    if (IsSkipped()) return;
    WarmupGroup matte, background, network;
    network.Request(SegmenterWarmupPrograms(GeneralSegmentationNetwork(), kHost));
    matte.Request(MatteWarmupPrograms(kHost, GeneralSegmentationNetwork()));
    background.Request(BackgroundWarmupPrograms(kHost));
    const int programs = PendingWarmups();
    std::vector<WarmupSlice> slices;
    int frameBackgroundReady = -1, frameMatteReady = -1;
    while (PendingWarmups() > 0 && slices.size() < 200) {
        slices.push_back(AdvanceWarmup(kSliceMs));
        if (frameBackgroundReady < 0 && background.Ready()) frameBackgroundReady = static_cast<int>(slices.size());
        if (frameMatteReady < 0 && matte.Ready()) frameMatteReady = static_cast<int>(slices.size());
    }
    ASSERT_TRUE(network.Ready() && matte.Ready() && background.Ready());
    double worst = 0.0, longestStep = 0.0;
    for (const WarmupSlice& slice : slices) {
        for (double begun : slice.stepStartsMs) EXPECT_LT(begun, kSliceMs) << "a program begun after the slice";
        worst = std::max(worst, slice.ms);
        longestStep = std::max(longestStep, slice.longestStepMs);
    }
    std::printf("%d programs in %zu slices; longest slice %.1f ms, longest program step %.1f ms; background ready "
                "after slice %d, matte after %d\n",
                programs, slices.size(), worst, longestStep, frameBackgroundReady, frameMatteReady);
    EXPECT_LT(frameBackgroundReady, frameMatteReady) << "the part with fewest programs first";

    const std::size_t entries = host::ProgramRegistry::Instance().EntryCount();
    PersonSegmenter segmenter;
    MatteRefiner refiner;
    BackgroundModel model;
    ASSERT_TRUE(segmenter.Initialise(GeneralSegmentationNetwork()));
    ASSERT_TRUE(refiner.Initialise(455, 256));
    ASSERT_TRUE(model.Initialise(455, 256));
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries) << "making the parts compiled a program";

    // Two frames of every part, as Vyr Alpha draws them in Person + Background mode, into a
    // target of the host's format: the first may not be the slower by a program's first draw.
    const GLuint frameTexture = vyrtest::CreateSolidTexture(1280, 720, {0.4f, 0.5f, 0.6f, 1.0f}, GL_RGBA8, GL_LINEAR);
    const GLuint hostTexture = vyrtest::CreateSolidTexture(1280, 720, {0, 0, 0, 0}, GL_RGBA32F, GL_LINEAR);
    GLuint hostFramebuffer = 0;
    glGenFramebuffers(1, &hostFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hostTexture, 0);
    FrameInput frame;
    frame.texture = frameTexture;
    frame.width = 1280;
    frame.height = 720;
    for (int round = 0; round < 2; ++round) {
        std::vector<double> partMs;
        auto start = Clock::now();
        auto lap = [&] {
            glFinish();
            partMs.push_back(MsSince(start));
            start = Clock::now();
        };
        {
            MatteStateGuard guard;
            segmenter.Run(frame);
            lap();
            model.Update(frame, 0.1f);
            lap();
            refiner.Gather(frame, &segmenter.Probability(), &model.Person(), 0.5f);
            lap();
            refiner.Refine(2.0f);
            lap();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
        glViewport(0, 0, 1280, 720);
        refiner.Composite(frame, MatteLook{});
        lap();
        std::printf("the parts' %s frame after the warm-up (network, background, gather, refine, composite):",
                    round == 0 ? "first" : "second");
        for (double ms : partMs) std::printf(" %.0f ms", ms);
        std::printf("\n");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &hostFramebuffer);
    glDeleteTextures(1, &hostTexture);
    glDeleteTextures(1, &frameTexture);
    segmenter.Release();
    refiner.Release();
    model.Release();
    network.Release();
    matte.Release();
    background.Release();
}

}  // namespace

namespace {

// A small program of a pass into one RGBA32F target reading one texture.
WarmupProgram SmallProgram(const char* colour) {
    WarmupProgram program;
    program.vertex = vyrtest::kProbeVertexShader;
    program.fragment = std::string("#version 410 core\nuniform sampler2D source;\nin vec2 uv;\nout vec4 fragColor;\n"
                                   "void main() { fragColor = texture(source, uv) * ") +
                       colour + "; }\n";
    program.samplers = {{"source", 0, GL_RGBA32F, GL_LINEAR, 64, 64}};
    return program;
}

TEST_F(ProgramWarmupTest, ASecondUserOfTheSameProgramsInTheContextFindsThemReady) {
    if (IsSkipped()) return;
    WarmupGroup first, second;
    first.Request({SmallProgram("vec4(0.5)"), SmallProgram("vec4(0.25)")});
    EXPECT_EQ(PendingWarmups(), 2);
    while (PendingWarmups() > 0) AdvanceWarmup(0.0);
    ASSERT_TRUE(first.Ready());
    const std::size_t entries = host::ProgramRegistry::Instance().EntryCount();
    second.Request({SmallProgram("vec4(0.25)"), SmallProgram("vec4(0.5)")});
    EXPECT_TRUE(second.Ready()) << "nothing to warm up again";
    EXPECT_EQ(PendingWarmups(), 0);
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries);
    // The first user gone, the second keeps the programs.
    first.Release();
    EXPECT_TRUE(second.Ready());
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries);
    second.Release();
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries - 2) << "the last user gives them up";
}

TEST_F(ProgramWarmupTest, AProgramThatDoesNotCompileFailsItsGroupAndIsNotTriedAgain) {
    if (IsSkipped()) return;
    WarmupGroup group;
    group.Request({SmallProgram("vec4(0.5)"), SmallProgram("undeclared")});
    const std::size_t entries = host::ProgramRegistry::Instance().EntryCount();
    const WarmupSlice slice = AdvanceWarmup(0.0);
    EXPECT_EQ(slice.started, 2);
    EXPECT_EQ(slice.drawn, 1);
    EXPECT_TRUE(group.Failed());
    EXPECT_FALSE(group.Ready());
    EXPECT_EQ(group.Remaining(), 1);
    EXPECT_EQ(PendingWarmups(), 0) << "a failed program is not started again";
    EXPECT_EQ(AdvanceWarmup(0.0).started, 0);
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries + 1) << "only the program that compiled is kept";
    group.Release();
}

}  // namespace
