// The person probability of a frame from a segmentation network on the GPU: the frame stretched
// into the network's input (its colour unpremultiplied, averaged over each input pixel's
// footprint), then the network's passes. The result stays on the GPU.
#pragma once

#include <string>

#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "matting/NetworkNames.h"

namespace matting {

struct FrameInput {
    GLuint texture = 0;
    float maxU = 1.0f, maxV = 1.0f;  // the picture's part of the texture
    int width = 0, height = 0;       // the picture's size in pixels
};

class PersonSegmenter {
public:
    bool Initialise(const NetworkDescription& network);
    void Release();
    bool IsReady() const { return runner.IsReady(); }
    const std::string& Error() const { return runner.Error(); }
    const NetworkDescription* Network() const { return network; }

    // Fills the network's input from `frame` and runs it. Changes bindings: the caller guards
    // them (MatteStateGuard).
    void Run(const FrameInput& frame);
    // Same for the frame's part from (left, bottom) to (right, top), in frame units (0 to 1,
    // y up); it may reach past the frame, whose edges are then repeated.
    void Run(const FrameInput& frame, float left, float bottom, float right, float top);
    // Probability of a person, [height, width, 1], top row first.
    const TensorTexture& Probability() const { return runner.Output(); }
    NetworkRunner& Runner() { return runner; }

private:
    const NetworkDescription* network = nullptr;
    NetworkRunner runner;
    ffglex::ShaderProgram inputProgram;
    ffglex::ScreenQuad quad;
};

// The network a frame of this size is read with: the square one, stretched over the frame, for
// every shape. Measured against true mattes of people at 16:9, 4:3 and 9:16, it finds them better
// than the landscape network (which misses people near the frame's edges) and than either one
// letterboxed.
const NetworkDescription& NetworkForFrame(int width, int height);

}  // namespace matting
