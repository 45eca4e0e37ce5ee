/*
 * Times the segmenter on one fixed crop, then the people finder on the walking scene, with both
 * sharing one input texture and one segmenter. The crop runs come first, on frame 0; the finder
 * then gets a newly drawn and uploaded frame at each step. Uploads are waited for before the clock
 * starts. It needs a current GL context and ends the process if either part fails to start.
 */
#include "CropRuns.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "headless/gl/InputTexture.h"
#include "matting/MattePass.h"
#include "matting/PersonSegmenter.h"
#include "matting/people/PeopleFinder.h"

namespace alphabench {

namespace {

// A square crop of `side` frame pixels centred on (x, y) in frame units.
matting::FrameBox Crop(const Scene& scene, float x, float y, float side) {
    // Each axis is divided by its own size so that the crop is square in pixels: 256 at 1280x720
    // is 0.2 wide and about 0.356 high.
    const float w = side / scene.Width(), h = side / scene.Height();
    return {x - 0.5f * w, y - 0.5f * h, x + 0.5f * w, y + 0.5f * h};
}

double CropMs(matting::PersonSegmenter& segmenter, const matting::FrameInput& frame, const Scene& scene, int frames) {
    const matting::FrameBox view = Crop(scene, 0.3f, 0.3f, 256.0f);
    // Two untimed runs keep first-use costs out of the median.
    for (int i = 0; i < 2; ++i) segmenter.Run(frame, view.x0, view.y0, view.x1, view.y1);
    glFinish();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        segmenter.Run(frame, view.x0, view.y0, view.x1, view.y1);
        glFinish();
        times.push_back(MsSince(start));
    }
    return Median(times);
}

}  // namespace

CropRunFigures CropRuns(const Scene& scene, int frames) {
    std::vector<std::uint8_t> pixels, mask;
    scene.Draw(0, pixels, mask);
    headless::InputTexture input(pixels, scene.Width(), scene.Height());
    // Built once and reused after every upload, so it relies on the texture keeping its handle.
    const matting::FrameInput frame{input.handle(), 1.0f, 1.0f, static_cast<int>(scene.Width()),
                                    static_cast<int>(scene.Height())};
    matting::PersonSegmenter segmenter;
    matting::PeopleFinder finder;
    // The matte's working size of a 1280x720 frame in Vyr Alpha: 256 rows.
    const int matteHeight = 256, matteWidth = static_cast<int>(256.0 * scene.Width() / scene.Height() + 0.5);
    if (!segmenter.Initialise(matting::NetworkForFrame(frame.width, frame.height)) ||
        !finder.Initialise(frame.width, frame.height, matteWidth, matteHeight)) {
        std::fprintf(stderr, "the segmenter or the people finder did not start: %s\n", segmenter.Error().c_str());
        std::exit(1);
    }
    CropRunFigures figures;
    figures.cropMs = CropMs(segmenter, frame, scene, frames);
    std::vector<double> times;
    figures.fewestRuns = 1 << 30;
    // The first ten steps are left out of the times but still count towards the fewest and most
    // runs: 20 frames make 30 steps and 20 times.
    for (int i = 0; i < frames + 10; ++i) {
        scene.Draw(i, pixels, mask);
        input.upload(pixels.data());
        glFinish();
        const auto start = Clock::now();
        {
            // The inner scope ends the guard before glFinish, so what its destructor does is part
            // of the measured step.
            matting::MatteStateGuard guard;
            finder.Run(frame, segmenter, nullptr);
        }
        glFinish();
        if (i >= 10) times.push_back(MsSince(start));
        const int runs = static_cast<int>(finder.LastRuns().size());
        figures.fewestRuns = std::min(figures.fewestRuns, runs);
        figures.mostRuns = std::max(figures.mostRuns, runs);
    }
    figures.finderMs = Median(times);
    finder.Release();
    segmenter.Release();
    input.release();
    return figures;
}

}  // namespace alphabench
