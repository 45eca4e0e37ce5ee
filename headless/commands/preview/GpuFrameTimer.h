// How long the GPU spends on the plug-in's frames: a timestamp before and after each
// processFrame (timestamps rather than a GL_TIME_ELAPSED query, which the plug-in may be
// using itself and which cannot nest). Results are collected a few frames later, once the
// GPU has them; nothing ever waits for one.
#pragma once

#include "headless/commands/preview/PreviewGl.h"
#include "headless/session/PluginFrame.h"

#include <array>
#include <cstdint>

namespace ffglhost::preview {

class GpuFrameTimer final : public ProcessingObserver {
public:
    void create(const PreviewGl& gl);
    void release();

    void processingStarts() override;
    void processingEnds() override;
    // Collects the results that are ready; the latest is in lastMilliseconds().
    void poll();
    // Negative until the first result.
    double lastMilliseconds() const { return lastMilliseconds_; }

private:
    static constexpr int kInFlight = 4;
    struct Pair {
        GLuint start = 0, end = 0;
        bool pending = false;
    };
    const PreviewGl* gl_ = nullptr;
    std::array<Pair, kInFlight> pairs_{};
    int next_ = 0;     // the pair the next frame uses
    int oldest_ = 0;   // the oldest pending pair
    double lastMilliseconds_ = -1.0;
};

}  // namespace ffglhost::preview
