#include "effects/NetworkPoseSource.h"

#include <algorithm>

#include "ffglex/ScopedBindings.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/ProgramWarmup.h"

namespace vyrfx {

namespace {

bool PowerOfTwo(int size) { return size > 0 && (size & (size - 1)) == 0; }

// Textures of another kind of size (a power of two along a side or not) are other programs to
// the driver, so the warm-up is asked again when the kind changes, not at every size change.
bool SameKindOfSize(const network::HostFormats& a, int width, int height) {
    return PowerOfTwo(a.inputWidth) == PowerOfTwo(width) && PowerOfTwo(a.inputHeight) == PowerOfTwo(height);
}

// The internal format of the picture's texture, which the crop pass reads (the pose passes draw
// only into the network's own float textures, so the host's output format does not matter).
GLenum TextureFormat(GLuint texture) {
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
    GLint format = GL_RGBA8;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return static_cast<GLenum>(format);
}

}  // namespace

bool NetworkPoseSource::Prepare(const PoseSourcePicture& picture) {
    if (failed || picture.texture == 0) return false;
    const int textureWidth = std::max(picture.textureWidth, picture.width);
    const int textureHeight = std::max(picture.textureHeight, picture.height);
    const network::NetworkDescription& pose = network::PoseLandmarkNetwork();
    if (!requested || !SameKindOfSize(asked, textureWidth, textureHeight)) {
        network::HostFormats formats;
        formats.input = TextureFormat(picture.texture);
        formats.inputWidth = textureWidth;
        formats.inputHeight = textureHeight;
        runner.Release();  // a crop program made for the other kind of texture
        runner.RequestPrograms(pose, formats);
        asked = formats;
        requested = true;
    }
    // Every instance that waits for programs moves the context's warm-up on; a frame with none
    // pending costs nothing here.
    if (network::PendingWarmups() > 0) network::AdvanceWarmup(network::WarmupSliceMs());
    if (runner.ProgramsFailed()) {
        failed = true;
        runner.Release();
        return false;
    }
    if (!runner.IsReady() && runner.ProgramsReady() && !runner.Initialise(pose)) {
        failed = true;
        runner.Release();
        return false;
    }
    return runner.IsReady() && runner.ReadsInFlight() < network::PoseRunner::kReadsInFlight;
}

bool NetworkPoseSource::Request(const PoseSourcePicture& picture, const PoseCrop& crop, std::int32_t trackId) {
    // The runner's crop is placed by its top edge, the tracker's by its bottom edge.
    const network::PoseCrop runnerCrop{crop.left, crop.bottom + crop.side, crop.side};
    return runner.Run(picture.texture, picture.width, picture.height, runnerCrop, static_cast<std::uint32_t>(trackId));
}

bool NetworkPoseSource::Poll(PoseResult& result) {
    network::PoseAnswer answer;
    for (;;) {
        const network::PoseRunner::PollResult polled = runner.Poll(answer);
        if (polled == network::PoseRunner::PollResult::Dropped) continue;  // that read is lost; the next may be done
        if (polled != network::PoseRunner::PollResult::Completed) return false;
        break;
    }
    result.trackId = static_cast<std::int32_t>(answer.tag);
    result.crop = {answer.crop.left, answer.crop.top - answer.crop.side, answer.crop.side};
    // Landmarks in the network's input pixels, brought to the side the tracker reads them in.
    const float toSide = kPoseInputSide / static_cast<float>(std::max(answer.inputSize, 1));
    for (int i = 0; i < kPoseLandmarks; ++i) {
        const network::PoseLandmark& from = answer.landmarks[static_cast<std::size_t>(i)];
        result.landmarks[static_cast<std::size_t>(i)] = {from.x * toSide, from.y * toSide, from.z * toSide,
                                                         from.visibility, from.presence};
    }
    result.flag = answer.flag;
    return true;
}

void NetworkPoseSource::Release() {
    runner.Release();
    asked = network::HostFormats{};
    requested = false;
    failed = false;
}

}  // namespace vyrfx
