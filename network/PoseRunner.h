// The pose landmark network run on square crops of a picture, its answers brought back to the
// processor without any wait: for a tracker that gives each person's box and reads their
// landmarks a few frames later.
//
// A run samples the crop out of the source texture into the network's input (bilinear, the
// picture's edge pixels repeated past its edge), runs the network, and right after the run
// copies the landmarks and the pose flag out of the network's outputs (scratch activations,
// shared by every runner of the network in the context) into a row of a small texture of the
// runner's own. A read of that row goes into a pixel-pack buffer with a fence; Poll() looks at
// the oldest read's fence with a zero timeout and hands its answer over once the GPU is done.
// Up to kReadsInFlight runs may be waiting to be read; Run() refuses a run beyond that.
//
// The programs (the crop, the network's passes and the copy) join the context's warm-up
// (runtime/ProgramWarmup.h) through RequestPrograms(); Initialise() is for once they are ready,
// so that making the runner compiles nothing.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>

#include "ffglex/FieldReadback.h"
#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "network/NetworkWarmup.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkRunner.h"
#include "network/runtime/ProgramWarmup.h"

namespace network {

// A square of the source texture, in its pixels with GL's orientation: x to the right from the
// texture's left edge, y up from its bottom row. `left` and `top` are the square's left and top
// edges (the top is the picture's upper side, the larger y); it may reach past the picture.
struct PoseCrop {
    float left = 0.0f;
    float top = 0.0f;
    float side = 1.0f;
};

// One landmark as the network answers it: x and y in the crop's input pixels (0 .. the input's
// side, 256; x to the right, y down from the crop's top), z in the same units (smaller is nearer
// the camera), and the visibility and presence logits (sigmoid >= 0.5: visible, present).
struct PoseLandmark {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float visibility = 0.0f;
    float presence = 0.0f;
};

struct PoseAnswer {
    std::uint32_t tag = 0;  // what the run was given
    PoseCrop crop;
    std::array<PoseLandmark, kPoseLandmarks> landmarks{};
    float flag = 0.0f;  // probability that a person is in the crop (>= 0.5: present)
    int inputSize = 256;

    // Landmark `i`'s position in the source texture's pixels (GL orientation, as the crop).
    float TextureX(int i) const { return crop.left + landmarks[i].x * crop.side / inputSize; }
    float TextureY(int i) const { return crop.top - landmarks[i].y * crop.side / inputSize; }
};

class PoseRunner {
public:
    static constexpr int kReadsInFlight = 4;
    enum class PollResult { Completed, Pending, Dropped, Idle };

    PoseRunner() = default;
    ~PoseRunner() = default;  // makes no GL call: Release() first
    PoseRunner(const PoseRunner&) = delete;
    PoseRunner& operator=(const PoseRunner&) = delete;

    // Asks the context's warm-up for the programs (again when the source's format or kind of
    // size changed; `host.input` and its size are what the crop pass reads).
    void RequestPrograms(const NetworkDescription& pose, const HostFormats& host);
    bool ProgramsReady() const { return warmup.Ready(); }
    bool ProgramsFailed() const { return warmup.Failed(); }

    // Makes the network's runner, the crop and copy programs, the answers' texture and the read
    // buffers. False, with nothing left behind and the reason in Error(), when GL refuses or the
    // description is not a pose landmark network (input [1, n, n, 3], outputs of 195 and 1).
    bool Initialise(const NetworkDescription& pose);
    void Release();  // the warm-up's request too
    bool IsReady() const { return ready; }
    const std::string& Error() const { return error; }

    // Runs the network on `crop` of `source` (a width x height texture whose picture covers
    // pictureWidth x pictureHeight pixels from its bottom left corner) and starts the read of
    // its answer. False (nothing done) when not ready or kReadsInFlight reads are waiting. Puts
    // back the framebuffers, program, texture units 0 to 3, viewport, uniform buffer and
    // pixel-pack bindings as they were.
    bool Run(GLuint source, int pictureWidth, int pictureHeight, const PoseCrop& crop, std::uint32_t tag);
    // The oldest read waiting, polled with a zero timeout: Completed fills `answer`; Pending
    // leaves it for a later frame; Dropped (the fence failed or the buffer did not map) loses
    // that read; Idle: none waiting. Puts back the pixel-pack binding.
    PollResult Poll(PoseAnswer& answer);
    int ReadsInFlight() const { return inFlight; }

    // The network's passes, for benchmarks.
    NetworkRunner& Network() { return runner; }

private:
    struct Read {
        ffglex::FieldReadback readback;
        std::uint32_t tag = 0;
        PoseCrop crop;
    };

    WarmupGroup warmup;
    NetworkRunner runner;
    ffglex::ShaderProgram cropProgram;
    ffglex::ShaderProgram copyProgram;
    ffglex::ScreenQuad quad;
    GLuint answers = 0;  // RGBA32F, kReadsInFlight rows of the landmarks' texels and the flag's
    GLuint answersFramebuffer = 0;
    std::array<Read, kReadsInFlight> reads{};
    int nextRead = 0;  // the slot the next run writes
    int inFlight = 0;  // runs whose read waits, the oldest at nextRead - inFlight
    int inputSize = 256;
    int landmarksTensor = -1, flagTensor = -1;
    bool ready = false;
    std::string error;
};

// The crop pass and the copy of the answers out of the network's outputs: their programs as the
// warm-up draws them.
std::vector<WarmupProgram> PoseWarmupPrograms(const NetworkDescription& pose, const HostFormats& host);

}  // namespace network
