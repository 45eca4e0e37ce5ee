// Vyr Alpha's first frames in a fresh GL context: each of the first frames after instantiation
// timed (the frame drawn and waited for), the frame from which its matte is the steady one, and
// the steady frame. Run it twice to see a cold and a warm shader cache: with
// MESA_SHADER_CACHE_DISABLE=true Mesa compiles every program anew, as on a machine that never
// ran the plug-in.
//
//   alpha_warmup_bench [mode: 0 Person, 1 Background, 2 Person + Background] [width] [height]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "host/GlEntryPoints.h"

namespace {

constexpr int kFirstFrames = 30;
// Frames run after the first ones before the steady matte is taken: Person mode makes its 44
// programs one a frame on llvmpipe.
constexpr int kSettleFrames = 60;
// A frame's matte is the steady one when no pixel's alpha differs from it by more than this
// (an 8-bit step or so, the smoothing's leftovers).
constexpr float kMatteTolerance = 0.02f;

// An opaque picture: a tiled floor and one upright figure in the middle.
std::vector<std::uint8_t> Picture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool tile = ((x / 40) + (y / 40)) % 2 == 0;
            p[0] = tile ? 150 : 110;
            p[1] = tile ? 140 : 120;
            p[2] = tile ? 120 : 100;
            const float dx = (x - 0.5f * width) / (0.08f * width), dy = (y - 0.5f * height) / (0.35f * height);
            if (dx * dx + dy * dy < 1.0f) {
                p[0] = 60;
                p[1] = 50;
                p[2] = 110;
            }
        }
    return pixels;
}

std::vector<float> Alphas(const headless::HostFramebuffer& output) {
    const std::vector<float> rgba = output.readFloat();
    std::vector<float> alphas(rgba.size() / 4);
    for (std::size_t i = 0; i < alphas.size(); ++i) alphas[i] = rgba[i * 4 + 3];
    return alphas;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const float mode = argc > 1 ? static_cast<float>(std::atoi(argv[1])) : 0.0f;
    const std::uint32_t width = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1280;
    const std::uint32_t height = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 720;
    std::string error;
    auto context = headless::GlContext::createDefault(error);
    if (!context || !context->makeCurrent() || !host::EnsureGlEntryPoints()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    auto alpha = headless::PluginLibrary::open(VYR_ALPHA_PATH, error);
    if (!alpha) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
        return 1;
    }
    const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    std::printf("%s, %ux%u, mode %.0f, shader cache %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                width, height, mode, cache && std::string(cache) == "true" ? "disabled (cold)" : "enabled");
    headless::InputTexture input(Picture(width, height), width, height);
    headless::HostFramebuffer output(width, height, headless::HostFramebuffer::Format::RGBA32F);
    using Clock = std::chrono::steady_clock;
    const auto made = Clock::now();
    auto instance = headless::PluginInstance::create(*alpha, width, height, error);
    if (!instance) {
        std::fprintf(stderr, "cannot instantiate: %s\n", error.c_str());
        return 1;
    }
    instance->setParameter(0, mode);
    glFinish();
    const double instantiateMs = std::chrono::duration<double, std::milli>(Clock::now() - made).count();
    std::vector<double> times;
    std::vector<std::vector<float>> mattes;
    for (int frame = 0; frame < kFirstFrames + kSettleFrames; ++frame) {
        instance->setTime(frame / 30.0);
        const auto start = Clock::now();
        instance->processFrame(input, output);
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        mattes.push_back(Alphas(output));
    }
    const std::vector<float> steady = Alphas(output);
    int complete = -1;
    for (int frame = static_cast<int>(mattes.size()) - 1;
         frame >= 0 && LargestDifference(mattes[frame], steady) <= kMatteTolerance; --frame)
        complete = frame;
    const auto worst = std::max_element(times.begin(), times.begin() + kFirstFrames);
    std::printf("instantiate %.1f ms; first %d frames:", instantiateMs, kFirstFrames);
    for (int frame = 0; frame < kFirstFrames; ++frame) std::printf(" %.0f", times[frame]);
    std::printf("\nworst of the first %d: %.1f ms (frame %d); steady frame (median of the last 10): %.1f ms\n",
                kFirstFrames, *worst, static_cast<int>(worst - times.begin()),
                Median(std::vector<double>(times.end() - 10, times.end())));
    std::printf("matte complete (within %.2f of the steady one) from frame %d of %d\n", kMatteTolerance, complete,
                kFirstFrames + kSettleFrames);
    instance->release();
    input.release();
    output.release();
    return 0;
}
