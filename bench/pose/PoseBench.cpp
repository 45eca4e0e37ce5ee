// One run of the pose landmark network through the pose runner, alone, as the effect's tracker
// would make it: a crop of a 1280x720 host texture (1280x736 allocated, the picture in its bottom
// left) around a person half the frame's height tall, the network, the copy of the answers and
// the start of their read; then the network's passes alone and where their time goes.
//
//     pose_bench [runs]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/gl/GlContext.h"
#include "headless/gl/InputTexture.h"
#include "host/GlEntryPoints.h"
#include "network/NetworkWarmup.h"
#include "network/PoseRunner.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/ProgramWarmup.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kWidth = 1280, kHeight = 720;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Paving with an upright figure in the middle: the work does not depend on the picture.
std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 255);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            const bool tile = ((x / 40) + (y / 40)) % 2 == 0;
            const float dx = (x - 640.0f) / 60.0f, dy = (y - 360.0f) / 180.0f;
            const bool figure = dx * dx + dy * dy < 1.0f;
            p[0] = figure ? 60 : (tile ? 150 : 110);
            p[1] = figure ? 60 : (tile ? 140 : 120);
            p[2] = figure ? 90 : (tile ? 120 : 100);
        }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    std::string error;
    auto context = headless::GlContext::createDefault(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    if (!host::EnsureGlEntryPoints()) {
        std::fprintf(stderr, "the GL entry points did not load\n");
        return 1;
    }
    headless::InputTexture input(Picture(), kWidth, kHeight, kWidth, 736);
    const network::NetworkDescription& pose = network::PoseLandmarkNetwork();
    network::PoseRunner runner;
    network::HostFormats host;
    host.inputWidth = static_cast<int>(input.hardwareWidth());
    host.inputHeight = static_cast<int>(input.hardwareHeight());
    const auto warmStart = Clock::now();
    runner.RequestPrograms(pose, host);
    const int programs = network::PendingWarmups();
    network::AdvanceWarmup(0.0);
    const double warmupMs = MsSince(warmStart);
    if (!runner.ProgramsReady() || !runner.Initialise(pose)) {
        std::fprintf(stderr, "the pose runner did not start: %s\n", runner.Error().c_str());
        return 1;
    }
    // A person 360 pixels tall: a square of 1.25 times that around them.
    const network::PoseCrop crop{640.0f - 225.0f, 360.0f + 225.0f, 450.0f};
    network::PoseAnswer answer;
    for (int i = 0; i < 3; ++i) {
        runner.Run(input.handle(), kWidth, kHeight, crop, 0);
        glFinish();
        runner.Poll(answer);
    }

    // One run as a frame makes it: the call, then the GPU's work finished; the answer is read on
    // a later frame (here right after), the map and copy of 800 bytes.
    std::vector<double> callMs, runMs, pollMs;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        runner.Run(input.handle(), kWidth, kHeight, crop, static_cast<std::uint32_t>(i));
        callMs.push_back(MsSince(start));
        glFinish();
        runMs.push_back(MsSince(start));
        const auto pollStart = Clock::now();
        if (runner.Poll(answer) != network::PoseRunner::PollResult::Completed) {
            std::fprintf(stderr, "a finished run's answer was not there\n");
            return 1;
        }
        pollMs.push_back(MsSince(pollStart));
    }

    // The network's passes alone, and each pass waited for on its own over a few runs.
    network::NetworkRunner& passes = runner.Network();
    std::vector<double> networkMs, networkCallMs;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        passes.Run();
        networkCallMs.push_back(MsSince(start));
        glFinish();
        networkMs.push_back(MsSince(start));
    }
    std::vector<std::vector<double>> passTimes(passes.PassCount());
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        passes.Run([&](int pass) {
            glFinish();
            passTimes[pass].push_back(MsSince(start));
            start = Clock::now();
        });
    }
    std::vector<std::pair<double, int>> costliest;
    for (int pass = 0; pass < passes.PassCount(); ++pass) costliest.push_back({Median(passTimes[pass]), pass});
    std::sort(costliest.rbegin(), costliest.rend());

    const double network = Median(networkMs);
    std::printf("%s, median of %d runs, crop 450 px of a %ux%u texture into 256x256\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), runs, kWidth, kHeight);
    std::printf("%-44s %9.2f ms\n", "pose run (crop, network, copy, read started)", Median(runMs));
    std::printf("%-44s %9.2f ms\n", "  of which the call returns after", Median(callMs));
    std::printf("%-44s %9.3f ms\n", "answer's poll, map and copy", Median(pollMs));
    std::printf("%-44s %9.2f ms, %.1f M multiply-adds, %.2f G/s, %d passes\n", "network passes alone", network,
                passes.MultiplyAdds() / 1e6, passes.MultiplyAdds() / (network * 1e6), passes.PassCount());
    std::printf("%-44s %9.2f ms\n", "  of which the call returns after", Median(networkCallMs));
    std::printf("%-44s %9.0f ms (%d programs at once)\n", "warm-up of its programs", warmupMs, programs);
    for (int k = 0; k < std::min(5, static_cast<int>(costliest.size())); ++k)
        std::printf("  %6.2f ms  %s\n", costliest[k].first, passes.DescribePass(costliest[k].second).c_str());
    std::printf("flag %.3f\n", answer.flag);
    runner.Release();
    input.release();
    return 0;
}
