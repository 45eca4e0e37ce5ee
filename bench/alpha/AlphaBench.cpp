// Frame cost of Vyr Alpha on the headless host, in one run, against the effect it feeds: the
// median 1280x720 frame of Vyr Alpha in each mode and of the effect with its defaults, their
// ratio, and the segmentation networks' passes alone (ms and multiply-adds per second). For the
// default mode (Auto), on walking scenes: its frame with eight small people and with one large
// person, its network runs per frame and the cost of one crop run, and how many frames a person
// walking into a settled scene waits to be covered by the matte.
//
//   alpha_bench [frames per measurement, default 20]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AutoFrames.h"
#include "BenchScene.h"
#include "CropRuns.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "host/GlEntryPoints.h"
#include "matting/people/CropPlanner.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkRunner.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

// An opaque street-like picture with a few upright figures: what the plug-ins see does not
// change how much work a frame is, but a picture with people keeps every stage busy.
std::vector<std::uint8_t> scenePicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool tile = ((x / 40) + (y / 40)) % 2 == 0;
            p[0] = tile ? 150 : 110;
            p[1] = tile ? 140 : 120;
            p[2] = tile ? 120 : 100;
            for (int figure = 0; figure < 4; ++figure) {
                const float cx = (0.2f + 0.2f * figure) * width, cy = 0.55f * height;
                const float dx = (x - cx) / (0.05f * width), dy = (y - cy) / (0.3f * height);
                if (dx * dx + dy * dy < 1.0f) {
                    p[0] = static_cast<std::uint8_t>(40 + 50 * figure);
                    p[1] = 60;
                    p[2] = 90;
                }
            }
        }
    return pixels;
}

using alphabench::Clock;
using alphabench::Median;
using alphabench::MsSince;

// Median frame time of `library` at 1280x720 with `settings` (name, value) applied, after a
// warm-up that includes the first frame's set-up.
double frameMs(headless::PluginLibrary& library, const std::vector<std::pair<std::string, float>>& settings,
               int frames) {
    std::string error;
    auto instance = headless::PluginInstance::create(library, kWidth, kHeight, error);
    if (!instance) {
        std::fprintf(stderr, "cannot instantiate: %s\n", error.c_str());
        std::exit(1);
    }
    for (const auto& param : library.describeParameters())
        for (const auto& setting : settings)
            if (param.name == setting.first) instance->setParameter(param.index, setting.second);
    headless::InputTexture input(scenePicture(kWidth, kHeight), kWidth, kHeight);
    headless::HostFramebuffer output(kWidth, kHeight);
    for (int i = 0; i < 3; ++i) {
        instance->setTime(i / 30.0);
        instance->processFrame(input, output);
    }
    glFinish();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        instance->setTime((i + 3) / 30.0);
        const auto start = Clock::now();
        instance->processFrame(input, output);
        glFinish();
        times.push_back(MsSince(start));
    }
    instance->release();
    input.release();
    output.release();
    return Median(times);
}

struct NetworkFigures {
    double ms = 0.0;
    double multiplyAdds = 0.0;
    int passes = 0;
    std::vector<std::string> costliest;  // the passes that take longest, with their times
};

// The network's passes alone, in this process's context, on a constant input.
NetworkFigures networkMs(const network::NetworkDescription& description, int frames) {
    network::NetworkRunner runner;
    if (!runner.Initialise(description)) {
        std::fprintf(stderr, "the network %s did not start: %s\n", description.name, runner.Error().c_str());
        std::exit(1);
    }
    const network::TensorTexture& input = runner.Input();
    network::UploadTensor(input, std::vector<float>(static_cast<std::size_t>(input.height) * input.width * 3, 0.5f));
    for (int i = 0; i < 2; ++i) runner.Run();
    glFinish();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        runner.Run();
        glFinish();
        times.push_back(MsSince(start));
    }
    NetworkFigures figures;
    figures.ms = Median(times);
    figures.multiplyAdds = runner.MultiplyAdds();
    figures.passes = runner.PassCount();
    // Where the time goes: each pass waited for on its own, over a few runs.
    std::vector<std::vector<double>> passTimes(runner.PassCount());
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        runner.Run([&](int pass) {
            glFinish();
            passTimes[pass].push_back(MsSince(start));
            start = Clock::now();
        });
    }
    std::vector<std::pair<double, int>> costs;
    for (int i = 0; i < runner.PassCount(); ++i) costs.emplace_back(Median(passTimes[i]), i);
    std::sort(costs.rbegin(), costs.rend());
    for (std::size_t k = 0; k < std::min<std::size_t>(6, costs.size()); ++k)
        figures.costliest.push_back(runner.DescribePass(costs[k].second) + ": " + std::to_string(costs[k].first) + " ms");
    runner.Release();
    return figures;
}

// The default mode on walking scenes, against the effect's frame and Background mode's (the
// learnt background and the matte without the network) measured in the same run.
// On a shared machine the load drifts over the run: the effect's frame is measured again just
// before, and the ratios are to the mean of its two measurements.
void reportAuto(headless::PluginLibrary& alpha, headless::PluginLibrary& effect, double firstEffectMs,
                double backgroundMs, int frames) {
    using namespace alphabench;
    const Scene street(kWidth, kHeight, EightSmallFigures()), large(kWidth, kHeight, OneLargeFigure());
    const double againMs = frameMs(effect, {}, frames);
    const double effectMs = 0.5 * (firstEffectMs + againMs);
    std::printf("%-34s %9.2f ms  (the mean of %.2f and %.2f)\n", "Vyr Tessivaline, defaults, again", effectMs,
                firstEffectMs, againMs);
    const AutoFrameFigures streetFrame = AutoFrame(alpha, street, 15, frames);
    const AutoFrameFigures largeFrame = AutoFrame(alpha, large, 15, frames);
    for (const auto& row : {std::make_pair("Vyr Alpha, Auto, eight small people", streetFrame),
                            std::make_pair("Vyr Alpha, Auto, one large person", largeFrame)})
        std::printf("%-34s %9.2f ms  %.2fx the effect (goal 1.5x); %.0f%% of the people under the matte\n", row.first,
                    row.second.ms, row.second.ms / effectMs, 100.0 * row.second.coverage);
    const CropRunFigures crops = CropRuns(street, frames);
    std::printf("Auto: %d network runs a frame by construction; the people finder run here made %d to %d a frame, "
                "%.2f ms a step (runs, field, merge)\n",
                matting::kNetworkRunsPerFrame, crops.fewestRuns, crops.mostRuns, crops.finderMs);
    std::printf("crop run (frame part into 256x256, network): %.2f ms; (Auto - Background) / crop run = %.2f\n",
                crops.cropMs, (streetFrame.ms - backgroundMs) / crops.cropMs);
    // A person walks in at frame 30, when the learnt background has long settled.
    const Figure newcomer{0.30f, 0.20f, 0.20f, 0.0015f, 2, 30};
    std::vector<Figure> busy = EightSmallFigures();
    busy.push_back(newcomer);
    Figure big = OneLargeFigure().front();
    big.firstFrame = 30;
    const struct {
        const char* name;
        Scene scene;
        int newcomer;
    } arrivals[] = {{"small person, empty street", Scene(kWidth, kHeight, {newcomer}), 0},
                    {"small person, eight walking", Scene(kWidth, kHeight, busy), 8},
                    {"large person, empty street", Scene(kWidth, kHeight, {big}), 0}};
    for (const auto& arrival : arrivals) {
        const FindingFigures found = FindingDelay(alpha, arrival.scene, arrival.newcomer, 60);
        if (found.frames < 0)
            std::printf("new %-28s not half covered in 60 frames (last %.0f%%)\n", arrival.name,
                        100.0 * found.lastCoverage);
        else
            std::printf("new %-28s half covered in frame %d of their arrival, %.0f ms of frames (%.0f%%)\n",
                        arrival.name, found.frames, found.ms, 100.0 * found.lastCoverage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
    // Steady frames: told that the host renders offline, as ffglhost render does, Vyr Alpha makes
    // all of its programs in the first frame, which is left out.
#ifdef _WIN32
    _putenv_s("FX_OFFLINE_RENDER", "1");
#else
    setenv("FX_OFFLINE_RENDER", "1", 1);
#endif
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
    auto alpha = headless::PluginLibrary::open(VYR_ALPHA_PATH, error);
    auto effect = headless::PluginLibrary::open(VYR_MODULE_PATH, error);
    if (!alpha || !effect) {
        std::fprintf(stderr, "cannot load the plug-ins: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s, median of %d frames at %ux%u\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), frames,
                kWidth, kHeight);
    const double effectMs = frameMs(*effect, {}, frames);
    const double personMs = frameMs(*alpha, {{"Mode", 0.0f}}, frames);
    const double backgroundMs = frameMs(*alpha, {{"Mode", 1.0f}}, frames);
    const double bothMs = frameMs(*alpha, {{"Mode", 2.0f}}, frames);
    std::printf("%-34s %9.2f ms\n", "Vyr Tessivaline, defaults", effectMs);
    std::printf("%-34s %9.2f ms  %.2fx the effect\n", "Vyr Alpha, Person", personMs, personMs / effectMs);
    std::printf("%-34s %9.2f ms  %.2fx the effect\n", "Vyr Alpha, Background", backgroundMs, backgroundMs / effectMs);
    std::printf("%-34s %9.2f ms  %.2fx the effect\n", "Vyr Alpha, Person + Background", bothMs, bothMs / effectMs);
    for (const network::NetworkDescription* network :
         {&network::LandscapeSegmentationNetwork(), &network::GeneralSegmentationNetwork()}) {
        const NetworkFigures figures = networkMs(*network, frames);
        const network::TensorDescription& in = network->Tensor(network->input);
        std::printf("network %dx%d: %d passes, %.1f M multiply-adds, %.2f ms, %.2f G multiply-adds/s\n", in.shape[2],
                    in.shape[1], figures.passes, figures.multiplyAdds / 1e6, figures.ms,
                    figures.multiplyAdds / (figures.ms * 1e-3) / 1e9);
        for (const std::string& line : figures.costliest) std::printf("  %s\n", line.c_str());
    }
    reportAuto(*alpha, *effect, effectMs, backgroundMs, frames);
    return 0;
}
