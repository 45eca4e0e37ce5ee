// Frame cost of the pipeline on the headless host, in one run: the median frame time of the
// plug-in at 1280x720, 1920x1080 and 3840x2160 with "Render_Scale" "Full", the GPU time of the
// "fields" stage alone (from the plug-in's own pass timers), the 3840x2160 / 1280x720 ratio of
// that stage, and the ratio of a whole frame to the pass-through plug-in's frame.
//
//   pipeline_bench [frames per size, default 30]
//
// With "crowd" first, the main pass alone instead: twelve people standing apart at 1280x720,
// tracked by the plug-in itself, with the default controls and with "Max_Blobs" 1, and the
// main pass's cost per pixel with one track.
//
//   pipeline_bench crowd [rounds of 30 frames, default 3] [plug-in file, default the built one]
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

struct Size {
    std::uint32_t width, height;
    std::uint32_t inputWidth = 0, inputHeight = 0;  // 0: the input is as big as the output
    std::uint32_t InputWidth() const { return inputWidth ? inputWidth : width; }
    std::uint32_t InputHeight() const { return inputHeight ? inputHeight : height; }
};

std::vector<std::uint8_t> personPicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const float dx = (x + 0.5f) / width - 0.5f, dy = (y + 0.5f) / height - 0.45f;
            if (dx * dx * 9.0f + dy * dy * 2.5f < 0.25f) {
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = static_cast<std::uint8_t>(x * 255 / width);
                p[1] = 120;
                p[2] = static_cast<std::uint8_t>(y * 255 / height);
                p[3] = 255;
            }
        }
    return pixels;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Standard error goes to a file while frames run, so the pass-timer lines can be read back.
class CapturedStderr {
public:
    CapturedStderr() : path("/tmp/pipeline_bench_stderr_" + std::to_string(getpid())) {
        std::fflush(stderr);
        saved = dup(2);
        std::FILE* file = std::fopen(path.c_str(), "w");
        dup2(fileno(file), 2);
        std::fclose(file);
    }
    std::string Finish() {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(path.c_str());
        return text.str();
    }

private:
    std::string path;
    int saved = -1;
};

// The figures of stage `stage` in the pass-timer report lines of `text`, oldest first.
std::vector<double> stageMs(const std::string& text, const std::string& stage) {
    std::vector<double> figures;
    std::istringstream lines(text);
    std::string line;
    const std::string key = " " + stage + " ";
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(key);
        if (line.rfind("passes ms:", 0) == 0 && at != std::string::npos)
            figures.push_back(std::atof(line.c_str() + at + key.size()));
    }
    return figures;
}

// The last "fields" figure of the pass-timer report lines in `text`, or -1.
double lastFieldsMs(const std::string& text) {
    const std::vector<double> fields = stageMs(text, "fields");
    return fields.empty() ? -1.0 : fields.back();
}

struct Measurement {
    double frameMs = 0.0;
    double fieldsMs = -1.0;
};

Measurement measure(headless::PluginLibrary& library, Size size, int frames, bool fullScale) {
    std::string error;
    auto instance = headless::PluginInstance::create(library, size.width, size.height, error);
    if (!instance) {
        std::fprintf(stderr, "cannot instantiate: %s\n", error.c_str());
        std::exit(1);
    }
    if (fullScale) {
        for (const auto& param : library.describeParameters())
            if (param.name == "Render_Scale") instance->setParameter(param.index, 1.0f);  // "Full"
    }
    headless::InputTexture input(personPicture(size.InputWidth(), size.InputHeight()), size.InputWidth(),
                                 size.InputHeight());
    headless::HostFramebuffer output(size.width, size.height);
    for (int i = 0; i < 3; ++i) {
        instance->setTime(i / 60.0);
        instance->processFrame(input, output);
    }
    glFinish();
    std::vector<double> times;
    CapturedStderr captured;
    for (int i = 0; i < frames; ++i) {
        instance->setTime((i + 3) / 60.0);
        const auto start = std::chrono::steady_clock::now();
        instance->processFrame(input, output);
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Measurement result;
    result.fieldsMs = lastFieldsMs(captured.Finish());
    result.frameMs = median(times);
    instance->release();
    input.release();
    output.release();
    return result;
}

// Twelve people side by side on a transparent picture: a head and an upright body each, with
// diagonal stripes for the body shading's folds; gaps wide enough that the tracker keeps them
// apart.
constexpr int kCrowdPeople = 12;
// The plug-in's pass timers write one report line every 30 frames (process-wide count).
constexpr int kReportFrames = 30;

std::vector<std::uint8_t> crowdPicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    const float spacing = float(width) / kCrowdPeople;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const int person = int(x / spacing);
            const float dx = (x + 0.5f - (person + 0.5f) * spacing) / spacing;
            const float fy = (y + 0.5f) / height;
            const float bodyY = (fy - 0.45f) / 0.32f, headY = (fy - 0.84f) * height / spacing;
            const bool body = dx * dx * 11.0f + bodyY * bodyY < 1.0f;
            const bool head = dx * dx + headY * headY < 0.04f;
            if (!body && !head) continue;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool stripe = ((x + y) / 9) % 2 == 0;
            p[0] = static_cast<std::uint8_t>(60 + 15 * person);
            p[1] = stripe ? 170 : 110;
            p[2] = static_cast<std::uint8_t>(200 - 10 * person);
            p[3] = 255;
        }
    return pixels;
}

void setByName(headless::PluginLibrary& library, headless::PluginInstance& instance, const char* name, float value) {
    for (const auto& param : library.describeParameters())
        if (param.name == name) instance.setParameter(param.index, value);
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

// One instance of the plug-in at 1280x720 rendering the crowd, "Render_Scale" "Full".
struct CrowdRun {
    static constexpr std::uint32_t kWidth = 1280, kHeight = 720;
    std::unique_ptr<headless::PluginInstance> instance;
    headless::InputTexture input{crowdPicture(kWidth, kHeight), kWidth, kHeight};
    headless::HostFramebuffer output{kWidth, kHeight};
    int frame = 0;

    CrowdRun(headless::PluginLibrary& library, float maxBlobs) {
        std::string error;
        instance = headless::PluginInstance::create(library, kWidth, kHeight, error);
        if (!instance) {
            std::fprintf(stderr, "cannot instantiate: %s\n", error.c_str());
            std::exit(1);
        }
        setByName(library, *instance, "Render_Scale", 1.0f);  // "Full"
        setByName(library, *instance, "Max_Blobs", maxBlobs);
    }
    // One pass-timer report's worth of frames; answers the process's processor time for the
    // round in milliseconds (every thread, llvmpipe's rasteriser threads included), which other
    // work on the machine hardly changes, unlike the elapsed time.
    double Round() {
        const double start = processCpuMs();
        for (int i = 0; i < kReportFrames; ++i, ++frame) {
            instance->setTime(frame / 60.0);
            instance->processFrame(input, output);
        }
        glFinish();
        return processCpuMs() - start;
    }
    void Release() {
        instance->release();
        input.release();
        output.release();
    }
};

// The crowd with the default controls against "Max_Blobs" 1, in alternating rounds of 30
// frames so that a change in the machine's load falls on both alike; after one round each to
// let the fields and the tracker settle, the medians of the main pass's report figures.
int crowdBench(headless::PluginLibrary& library, int rounds) {
    CrowdRun crowd(library, 12.0f), single(library, 1.0f);
    std::vector<double> crowdMs, singleMs, crowdCpu, singleCpu, singleFrameMs;
    for (int round = 0; round <= rounds; ++round) {
        for (CrowdRun* run : {&crowd, &single}) {
            CapturedStderr captured;
            const auto start = std::chrono::steady_clock::now();
            const double cpu = run->Round();
            const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const std::vector<double> main = stageMs(captured.Finish(), "main");
            if (round == 0 || main.empty()) continue;
            (run == &crowd ? crowdMs : singleMs).push_back(main.back());
            (run == &crowd ? crowdCpu : singleCpu).push_back(cpu / kReportFrames);
            if (run == &single) singleFrameMs.push_back(elapsed / kReportFrames);
        }
    }
    crowd.Release();
    single.Release();
    const double crowdMedian = median(crowdMs), singleMedian = median(singleMs);
    // Each round's pair ran back to back, so its ratio is the least touched by other work on
    // the machine.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < crowdMs.size() && i < singleMs.size(); ++i)
        ratios.push_back(crowdMs[i] / std::max(singleMs[i], 1e-6));
    std::printf("main pass at 1280x720, %d people, median of %d rounds of 30 frames\n", kCrowdPeople, rounds);
    for (std::size_t i = 0; i < crowdMs.size() && i < singleMs.size(); ++i)
        std::printf("  round %zu: %.2f ms against %.2f ms\n", i + 1, crowdMs[i], singleMs[i]);
    std::printf("  Max_Blobs 12 (default): %8.2f ms\n", crowdMedian);
    std::printf("  Max_Blobs 1:            %8.2f ms\n", singleMedian);
    std::printf("  ratio of the medians:   %8.2fx\n", crowdMedian / std::max(singleMedian, 1e-6));
    std::printf("  median round ratio:     %8.2fx\n", median(ratios));
    std::printf("  one track, per pixel:   %8.1f ns\n", singleMedian * 1e6 / (1280.0 * 720.0));
    // The two runs differ only in the main pass, so the difference of their processor time per
    // frame is what the extra tracks cost; the main pass's share of the single run's frame
    // (elapsed time) turns the single run's processor time into its main pass's.
    const double extraCpu = median(crowdCpu) - median(singleCpu);
    const double singleMainCpu = median(singleCpu) * singleMedian / std::max(median(singleFrameMs), 1e-6);
    std::printf("processor time per frame: %.1f ms against %.1f ms (main pass of the single run about %.1f ms)\n",
                median(crowdCpu), median(singleCpu), singleMainCpu);
    std::printf("  main pass ratio from processor time: %.2fx\n", 1.0 + extraCpu / std::max(singleMainCpu, 1e-6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool crowd = argc > 1 && std::string(argv[1]) == "crowd";
    if (crowd) {
        --argc;
        ++argv;
    }
    const int frames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 30;
    // Read by the plug-in once, when its library is loaded: its pass timers report every
    // 30 frames on standard error.
    setenv("FX_PASS_TIMES", "1", 1);

    std::string error;
    auto context = headless::GlContext::createEgl(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    auto plugin = headless::PluginLibrary::open(VYR_MODULE_PATH, error);
    auto passthrough = headless::PluginLibrary::open(VYR_PASSTHROUGH_PATH, error);
    if (!plugin || !passthrough) {
        std::fprintf(stderr, "cannot load the plug-ins: %s\n", error.c_str());
        return 1;
    }
    if (crowd && argc > 2) {
        auto other = headless::PluginLibrary::open(argv[2], error);
        if (!other) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return crowdBench(*other, std::max(1, std::atoi(argv[1])));
    }
    if (crowd) return crowdBench(*plugin, argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);

    // The last row keeps a 1280x720 input under a 3840x2160 output: it separates the cost of
    // sampling a big input from the cost of the output size.
    const Size sizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}, {3840, 2160, 1280, 720}};
    std::printf("%-10s %-10s %12s %12s %14s %10s\n", "output", "input", "frame ms", "fields ms", "pass-through",
                "ratio");
    double fieldsSmall = 0.0, fieldsLarge = 0.0;
    for (const Size& size : sizes) {
        const Measurement effect = measure(*plugin, size, frames, true);
        const Measurement baseline = measure(*passthrough, size, frames, false);
        std::printf("%4ux%-5u %4ux%-5u %12.2f %12.2f %14.2f %9.1fx\n", size.width, size.height, size.InputWidth(),
                    size.InputHeight(), effect.frameMs, effect.fieldsMs, baseline.frameMs,
                    effect.frameMs / std::max(baseline.frameMs, 1e-6));
        std::fflush(stdout);
        if (size.width == 1280) fieldsSmall = effect.fieldsMs;
        if (size.width == 3840 && size.inputWidth == 0) fieldsLarge = effect.fieldsMs;
    }
    std::printf("fields stage 3840x2160 / 1280x720: %.3f\n", fieldsLarge / std::max(fieldsSmall, 1e-6));
    return 0;
}
