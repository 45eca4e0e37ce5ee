// The tracker's processor work for one 480 x 270 read-back (cell means, regions, tracking)
// against a plain copy of the same 2,073,600-byte block, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tracker/BlobAnalysis.h"
#include "tracker/BlobTracker.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

// A field with six soft person-shaped blobs in the red channel.
std::vector<float> crowdField() {
    std::vector<float> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int person = 0; person < 6; ++person) {
                // Centres fall at columns 40, 120, up to 440. With a half-width of 22 the first
                // blob spans 18 to 62 and the second starts at 98, so the six stay apart and
                // inside the 480 columns; rows 30 to 210 fit the 270.
                const float cx = 40.0f + 80.0f * person, cy = 120.0f;
                const float dx = (x - cx) / 22.0f, dy = (y - cy) / 90.0f;
                if (dx * dx + dy * dy < 1.0f) pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4] = 1.0f;
            }
    return pixels;
}

void BM_PlainCopy(benchmark::State& state) {
    const std::vector<float> source = crowdField();
    std::vector<float> copy(source.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(float));
        // The copy is never read, so without these two calls the compiler could drop the memcpy
        // and the loop would time nothing.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size() * 4));
}

void BM_AnalyseAndTrack(benchmark::State& state) {
    const std::vector<float> field = crowdField();
    // Built once outside the loop, so whatever the tracker keeps carries over from one iteration
    // to the next while the field stays the same.
    vyrfx::BlobAnalyser analyser;
    vyrfx::BlobTracker tracker;
    std::vector<vyrfx::BlobDetection> detections;
    for (auto _ : state) {
        analyser.Analyse(field.data(), kWidth, kHeight, 0, 0.5f, 12.0f, detections);
        // Takes the detections of the Analyse call just above, so the order of the two matters.
        tracker.Update(detections, 0.6f);
        benchmark::DoNotOptimize(detections.data());
    }
    // Counts the field's 480 x 270 x 4 floats, the same bytes as the plain copy, so the two
    // reported rates can be divided directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(field.size() * 4));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseAndTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
