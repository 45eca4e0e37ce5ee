/*
 * Runs a pose landmark network on a square crop of a picture and hands its answers back later,
 * without waiting for them in the frame that asked. Run() draws the crop into the network's input,
 * runs the network, copies both answers into one row of a small texture and starts reading that
 * row back. The rows and their readbacks form a ring: Run() fills the slot at nextRead, Poll()
 * takes the oldest one still in flight, and inFlight is the distance between them. Initialise()
 * must have succeeded before Run() accepts work.
 */
#include "network/PoseRunner.h"

#include "ffglex/ScopedBindings.h"
#include "network/PoseShaders.h"
#include "network/runtime/FloatTexture.h"
#include "network/runtime/NetworkShaders.h"
#include "network/runtime/SamplerUnits.h"

namespace network {

namespace {

constexpr int kLandmarkValues = kPoseLandmarks * kPoseLandmarkValues;
// Rounded up to whole RGBA texels: 195 values take 49 texels, the last with one float of padding,
// and the flag's texel makes a row of 50.
constexpr int kLandmarkTexels = (kLandmarkValues + 3) / 4;
constexpr int kAnswerTexels = kLandmarkTexels + 1;  // then the flag's

// The answers' tensors of a pose landmark network, or false.
bool FindAnswers(const NetworkDescription& pose, int& landmarks, int& flag, int& inputSize) {
    // The order of the outputs matters: landmarks first, the flag second. The three results are
    // written only once every shape has matched, so a refusal leaves the caller's values as they
    // were.
    if (pose.outputCount != 2) return false;
    const PlaneShape in = ShapeOf(pose.Tensor(pose.input));
    const PlaneShape a = ShapeOf(pose.Tensor(pose.outputs[0])), b = ShapeOf(pose.Tensor(pose.outputs[1]));
    if (in.height != in.width || in.channels != 3 || a.height != 1 || a.width != 1 || a.channels != kLandmarkValues ||
        b.height != 1 || b.width != 1 || b.channels != 1)
        return false;
    landmarks = pose.outputs[0];
    flag = pose.outputs[1];
    inputSize = in.width;
    return true;
}

// The pixel-pack buffer binding, put back as it was.
class PackBufferGuard {
public:
    // Held around readback calls, so that the host finds its own pack buffer bound again on
    // whichever path the function leaves by.
    PackBufferGuard() { glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previous); }
    ~PackBufferGuard() { glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previous)); }
    PackBufferGuard(const PackBufferGuard&) = delete;
    PackBufferGuard& operator=(const PackBufferGuard&) = delete;

private:
    GLint previous = 0;
};

}  // namespace

std::vector<WarmupProgram> PoseWarmupPrograms(const NetworkDescription& pose, const HostFormats& host) {
    WarmupProgram crop;
    crop.vertex = kNetworkVertexShader;
    crop.fragment = kPoseCropFragment;
    crop.samplers = {{"frame", 0, host.input, GL_LINEAR, host.inputWidth, host.inputHeight}};
    std::vector<WarmupProgram> programs{crop};
    int landmarks = -1, flag = -1, inputSize = 0;
    // The crop program depends on the host's texture alone, so it is still listed for a network
    // that does not fit; the copy program needs the answers' tensors.
    if (!FindAnswers(pose, landmarks, flag, inputSize)) return programs;  // Initialise() says why
    WarmupProgram copy;
    copy.vertex = kNetworkVertexShader;
    copy.fragment = kPoseCopyFragment;
    copy.samplers = {TensorRead("landmarks", 0, pose, landmarks), TensorRead("flag", 1, pose, flag)};
    programs.push_back(copy);
    return programs;
}

// Lists the network's own passes first, then the crop and copy around them. Initialise() begins
// with Release(), which releases the warm-up too, so a request belongs before it.
void PoseRunner::RequestPrograms(const NetworkDescription& pose, const HostFormats& host) {
    std::vector<WarmupProgram> programs = NetworkWarmupPrograms(pose);
    const std::vector<WarmupProgram> around = PoseWarmupPrograms(pose, host);
    programs.insert(programs.end(), around.begin(), around.end());
    warmup.Request(programs);
}

bool PoseRunner::Initialise(const NetworkDescription& pose) {
    Release();
    if (!FindAnswers(pose, landmarksTensor, flagTensor, inputSize)) {
        error = "not a pose landmark network: a square RGB input and outputs of 195 and 1 values";
        return false;
    }
    bool made = runner.Initialise(pose);
    if (!made) error = runner.Error();
    if (made) {
        made = quad.Initialise() && cropProgram.Compile(kNetworkVertexShader, "", kPoseCropFragment) &&
               copyProgram.Compile(kNetworkVertexShader, "", kPoseCopyFragment);
        if (!made) error = "the pose crop or copy program did not compile";
    }
    if (made) {
        AssignSamplerUnits(cropProgram, {{"frame", 0}});
        AssignSamplerUnits(copyProgram, {{"landmarks", 0}, {"flag", 1}});
        // One row for each read in flight, so that a new run does not draw over answers still
        // waiting to be read.
        answers = CreateFloatTexture(kAnswerTexels, kReadsInFlight, GL_NEAREST);
        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        glGenFramebuffers(1, &answersFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, answersFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, answers, 0);
        made = answers != 0 && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (!made) error = "the answers' texture could not be made";
    }
    if (made) {
        PackBufferGuard guard;
        for (Read& read : reads) read.readback.Reserve(kAnswerTexels, 1);
    }
    if (!made) {
        // Release() clears the error, so the reason is kept aside and put back after the cleanup.
        const std::string reason = error;
        Release();
        error = reason;
        return false;
    }
    ready = true;
    return true;
}

// Brings the runner back to its unready state and forgets reads still in flight. It deletes GL
// objects, so their context must be current. Initialise() calls it both to start afresh and to
// clean up after a failure part-way, hence the checks for names that were not made yet.
void PoseRunner::Release() {
    warmup.Release();
    runner.Release();
    cropProgram.Release();
    copyProgram.Release();
    quad.Release();
    for (Read& read : reads) {
        read.readback.Release();
        read.tag = 0;
        read.crop = PoseCrop{};
    }
    if (answersFramebuffer) glDeleteFramebuffers(1, &answersFramebuffer);
    if (answers) glDeleteTextures(1, &answers);
    answersFramebuffer = answers = 0;
    nextRead = inFlight = 0;
    ready = false;
    error.clear();
}

bool PoseRunner::Run(GLuint source, int pictureWidth, int pictureHeight, const PoseCrop& crop, std::uint32_t tag) {
    // A full ring refuses the run instead of overwriting the oldest answer; the caller has to
    // Poll() a slot free first. Writing the side's test as a negated comparison turns away NaN as
    // well as zero and negative sides.
    if (!ready || inFlight >= kReadsInFlight || pictureWidth < 1 || pictureHeight < 1 || !(crop.side > 0.0f))
        return false;
    // The guards put the host's bindings and viewport back on return; the code below can then bind
    // directly.
    ffglex::ScopedFBOBinding drawGuard(0, ffglex::ScopedFBOBinding::Target::Draw);
    ffglex::ScopedFBOBinding readGuard(0, ffglex::ScopedFBOBinding::Target::Read);
    ffglex::ScopedViewport viewportGuard(0, 0, 1, 1);
    ffglex::ScopedShaderBinding programGuard(0);
    ffglex::ScopedTextureBinding unit0(GL_TEXTURE0, GL_TEXTURE_2D, 0);
    ffglex::ScopedTextureBinding unit1(GL_TEXTURE1, GL_TEXTURE_2D, 0);
    PackBufferGuard packGuard;

    // The crop into the network's input.
    const TensorTexture& input = runner.Input();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, input.framebuffer);
    glViewport(0, 0, input.TextureWidth(), input.height);
    cropProgram.Use();
    glUniform2i(cropProgram.FindUniform("pictureSize"), pictureWidth, pictureHeight);
    glUniform3f(cropProgram.FindUniform("crop"), crop.left, crop.top, crop.side);
    cropProgram.Set("inputSize", static_cast<float>(inputSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    quad.Draw();

    runner.Run();

    // The answers out of the shared activations, into this run's row, before anything else runs.
    Read& read = reads[nextRead];
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, answersFramebuffer);
    // The viewport is one texel high at y = nextRead, which confines the full quad to this run's
    // row and leaves the others untouched.
    glViewport(0, nextRead, kAnswerTexels, 1);
    copyProgram.Use();
    copyProgram.Set("landmarkTexels", kLandmarkTexels);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, runner.Activation(landmarksTensor).texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, runner.Activation(flagTensor).texture);
    quad.Draw();

    read.readback.IssueRows(answersFramebuffer, nextRead, kAnswerTexels, 1, 0);
    // The answer arrives in a later Poll(), when the caller may have moved on to another crop, so
    // the tag and crop are stored with the slot they belong to.
    read.tag = tag;
    read.crop = crop;
    nextRead = (nextRead + 1) % kReadsInFlight;
    ++inFlight;
    return true;
}

PoseRunner::PollResult PoseRunner::Poll(PoseAnswer& answer) {
    if (inFlight == 0) return PollResult::Idle;
    // The oldest read lies inFlight slots behind nextRead; adding the ring's length keeps the
    // index from going negative. In a ring of 3 with nextRead 1 and 2 in flight, (1 - 2 + 3) % 3
    // gives slot 2. Answers therefore come out in the order of their runs.
    Read& read = reads[(nextRead - inFlight + kReadsInFlight) % kReadsInFlight];
    PackBufferGuard guard;
    const ffglex::FieldReadback::PollResult polled = read.readback.Poll();
    if (polled == ffglex::FieldReadback::PollResult::Pending) return PollResult::Pending;
    // A pending read keeps its place and is asked again next time. A completed or dropped one
    // gives its slot up here; after a drop, `answer` is left unwritten.
    --inFlight;
    if (polled == ffglex::FieldReadback::PollResult::Dropped) return PollResult::Dropped;
    const float* values = read.readback.Pixels().data();
    answer.tag = read.tag;
    answer.crop = read.crop;
    answer.inputSize = inputSize;
    for (int i = 0; i < kPoseLandmarks; ++i) {
        // Landmarks lie one after another as plain floats, regardless of texel borders: with 5
        // values each, landmark 1 starts at float 5, the second channel of the second texel.
        const float* v = values + i * kPoseLandmarkValues;
        answer.landmarks[i] = {v[0], v[1], v[2], v[3], v[4]};
    }
    // The flag is the first channel of the texel after the landmarks': with 49 landmark texels
    // that is float 196, past the padding at 195.
    answer.flag = values[kLandmarkTexels * 4];
    return PollResult::Completed;
}

}  // namespace network
