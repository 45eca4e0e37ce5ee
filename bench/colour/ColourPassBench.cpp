// The render tool's colour passes on their own, at 1280x720, each iteration waiting for the
// GL work to finish (a one-pixel read), so that the time is the pass's and not the queue's:
// - input: yuv420p planes uploaded and converted to the plug-in's RGBA input texture;
// - RGBA upload: the RGBA path's upload of the same picture, for comparison;
// - output: the host framebuffer converted to yuv420p planes and read back through the
//   pixel buffers; RGBA read-back: the RGBA path's read of the same framebuffer.
//   build/bench/colour/colour_pass_bench
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/PlanarFrameReader.h"
#include "headless/media/PlanarInputConverter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

std::vector<std::uint8_t> noise(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = std::uint8_t(random() & 255);
    return bytes;
}

void waitForGl(const headless::HostFramebuffer& framebuffer) {
    std::vector<std::uint8_t> pixel;
    framebuffer.readRGBA8(pixel);
}

void BM_PlanarInput(benchmark::State& state) {
    const auto layout = *ffglhost::planarLayoutFor("yuv420p");
    const auto frame = noise(layout.frameBytes(kWidth, kHeight));
    headless::InputTexture texture(std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4), kWidth, kHeight);
    headless::HostFramebuffer sync(1, 1);
    ffglhost::PlanarInputConverter converter;
    std::string error;
    if (!converter.start(layout, ffglhost::VideoColour{}, kWidth, kHeight, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        converter.convert(frame.data(), texture);
        waitForGl(sync);
    }
    converter.release();
    texture.release();
    sync.release();
}

void BM_RgbaUpload(benchmark::State& state) {
    const auto pixels = noise(std::size_t(kWidth) * kHeight * 4);
    headless::InputTexture texture(pixels, kWidth, kHeight);
    headless::HostFramebuffer sync(1, 1);
    for (auto _ : state) {
        texture.upload(pixels.data());
        waitForGl(sync);
    }
    texture.release();
    sync.release();
}

void BM_PlanarOutput(benchmark::State& state) {
    headless::HostFramebuffer framebuffer(kWidth, kHeight);
    framebuffer.clear(0.2f, 0.4f, 0.6f, 1.0f);
    ffglhost::PlanarFrameReader reader;
    std::string error;
    if (!reader.start(ffglhost::VideoColour{}, kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t delivered = 0;
    const auto deliver = [&](const std::uint8_t* bytes, std::size_t count) {
        delivered += count + bytes[count / 2] * 0;
        return true;
    };
    for (auto _ : state) reader.push(framebuffer, deliver);
    reader.flush(deliver);
    benchmark::DoNotOptimize(delivered);
    reader.release();
    framebuffer.release();
}

void BM_RgbaReadBack(benchmark::State& state) {
    headless::HostFramebuffer framebuffer(kWidth, kHeight);
    framebuffer.clear(0.2f, 0.4f, 0.6f, 1.0f);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) framebuffer.readRGBA8(pixels);
    framebuffer.release();
}

BENCHMARK(BM_PlanarInput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbaUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanarOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbaReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto context = headless::GlContext::createEgl(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "colour_pass_bench: no GL context: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
