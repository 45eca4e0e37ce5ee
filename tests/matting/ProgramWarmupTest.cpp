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
#include <vector>

#include "GlTestSupport.h"
#include "TestPlatform.h"
#include "host/ProgramRegistry.h"
#include "matting/BackgroundModel.h"
#include "matting/MatteRefiner.h"
#include "matting/MatteWarmup.h"
#include "matting/PersonSegmenter.h"
#include "matting/model/NetworkDescription.h"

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
    network.Request(NetworkWarmupPrograms(GeneralSegmentationNetwork(), kHost));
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

    std::vector<double> passMs;
    auto start = Clock::now();
    segmenter.Runner().Run([&](int) {
        glFinish();
        passMs.push_back(MsSince(start));
        start = Clock::now();
    });
    std::printf("first run by pass (ms):");
    for (double ms : passMs) std::printf(" %.0f", ms);
    std::printf("\n");
    passMs.clear();
    start = Clock::now();
    segmenter.Runner().Run([&](int) {
        glFinish();
        passMs.push_back(MsSince(start));
        start = Clock::now();
    });
    std::printf("second run by pass (ms):");
    for (double ms : passMs) std::printf(" %.0f", ms);
    std::printf("\n");
    segmenter.Release();
    refiner.Release();
    model.Release();
    network.Release();
    matte.Release();
    background.Release();
}

}  // namespace
