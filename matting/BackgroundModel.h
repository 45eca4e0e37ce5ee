// A learnt background for a fixed camera: per matte pixel, a running mean and variance of the
// colour in a space that shrugs off shadows, and the probability that a person is there now.
// Learnt on the GPU, frame by frame (see kBackgroundUpdateFragment).
#pragma once

#include <vector>

#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "matting/MatteTarget.h"
#include "matting/PersonSegmenter.h"

namespace matting {

// A part of the frame (0..1, origin bottom-left) the model is to learn quickly as empty scene.
struct RelearnRegion {
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
};

class BackgroundModel {
public:
    static constexpr int kMaxRelearnRegions = 8;

    bool Initialise(int width, int height);
    void Release();
    bool IsReady() const { return framebuffers[0] != 0 && framebuffers[1] != 0; }

    // The next update starts learning again from its frame.
    void Restart() { restart = true; }
    // Learns from `frame` at `rate` (the fraction of the background relearnt this frame), and
    // quickly inside the first kMaxRelearnRegions of `relearn`, and finds the people in it.
    // Changes bindings: the caller guards them.
    void Update(const FrameInput& frame, float rate, const std::vector<RelearnRegion>& relearn = {});
    const MatteTarget& Person() const { return person; }

private:
    MatteTarget means[2], variances[2], person;
    GLuint framebuffers[2] = {0, 0};  // framebuffers[i] writes means[i], variances[i], person
    int newest = 0;
    bool restart = true;
    ffglex::ShaderProgram program;
    GLint relearnRegionsLocation = -1;
    ffglex::ScreenQuad quad;
};

}  // namespace matting
