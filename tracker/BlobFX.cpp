/*
 * Turns an analysis field into tracked people and shader uniforms. analyseFrame collects a
 * finished read, advances the tracks, then starts the next read, so the detections come from an
 * earlier frame's field. When no read has finished, the tracker runs on the held detections again.
 * applyEffectUniforms uploads what the trackers then hold.
 */
#include "tracker/BlobFX.h"

#include <cmath>

namespace {
// Values used when an effect does not declare the tracker's parameters.
constexpr float kFallbackSource = 0.0f;  // "Motion"
constexpr float kFallbackThreshold = 0.5f;
constexpr float kFallbackMaxBlobs = 8.0f;
constexpr float kFallbackSmooth = 0.5f;
constexpr float kFallbackScope = 1.0f;  // "Person"
constexpr float kFallbackPose = 0.0f;   // "Box"

constexpr int kSourceMotion = 0;
constexpr int kSourceBright = 1;
constexpr int kSourcePerson = 2;
constexpr int kChannelRed = 0;
constexpr int kChannelAlpha = 3;
}  // namespace

BlobFX::BlobFX() {
    // The "Motion" blob source reads the motion field, so it must always be computed.
    motionAnalysis = true;
}

BlobFX::Source BlobFX::ChooseSource() const {
    // Rounds to the nearest option: 1.4 gives 1, 1.5 gives 2. A value that rounds to neither 1 nor
    // 2 selects the motion field.
    const float sourceValue = std::floor(ParamValueOr("Blob_Source", kFallbackSource) + 0.5f);
    int source = sourceValue == 1.0f ? kSourceBright : sourceValue == 2.0f ? kSourcePerson : kSourceMotion;
    if (source == kSourcePerson && ParamValueOr("Scope", kFallbackScope) < 0.5f) source = kSourceMotion;
    switch (source) {
        case kSourceBright: return {&GetMaskFieldPair(), kChannelAlpha};
        case kSourcePerson: return {&GetMaskFieldPair(), kChannelRed};
        default: return {&GetMotionFieldPair(), kChannelRed};
    }
}

bool BlobFX::PoseNetworkChosen() const { return ParamValueOr("Pose", kFallbackPose) >= 0.5f; }

void BlobFX::UpdateTracks() {
    tracker.Update(heldDetections, ParamValueOr("Blob_Smooth", kFallbackSmooth));
    const InputPicture& input = CurrentInput();
    const vyrfx::PoseSourcePicture picture{input.texture, input.width, input.height, input.textureWidth,
                                           input.textureHeight};
    // Must follow the tracker's update, because crops are placed on the smoothed boxes.
    poseTracker.Update(tracker.Tracks(), poseSource.get(), picture, PoseNetworkChosen());
}

void BlobFX::analyseFrame() {
    const vyrfx::FieldSize size = GetFieldSize();
    if (size.width <= 0 || size.height <= 0) return;
    const Source source = ChooseSource();

    GLint savedPackBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &savedPackBuffer);

    // Size and channel come from the read itself, since the chosen source may have changed while
    // it was in flight; threshold and limit are the current ones. Any other poll result leaves
    // heldDetections as they were.
    if (readback.InFlight() && readback.Poll() == ffglex::FieldReadback::PollResult::Completed) {
        analyser.Analyse(readback.Pixels().data(), readback.ReadWidth(), readback.ReadHeight(), readback.Channel(),
                         ParamValueOr("Threshold", kFallbackThreshold), ParamValueOr("Max_Blobs", kFallbackMaxBlobs),
                         heldDetections);
    }
    UpdateTracks();

    // Tested again after the poll, so a read that just completed can be followed by a new one in
    // the same frame. A second read is not issued while one is in flight.
    if (!readback.InFlight() && source.field->Newest().Exists())
        readback.Issue(source.field->Newest().framebuffer, size.width, size.height, source.channel);

    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(savedPackBuffer));
}

void BlobFX::applyEffectUniforms() {
    const int count = tracker.FillUniforms(uniformBoxes, uniformInfos);
    uniformCount = count;
    // Slots past the count are reset, so that a person who left leaves no landmarks behind.
    for (int i = 0; i < vyrfx::kMaxBlobs; ++i)
        uniformPoses[static_cast<std::size_t>(i)] =
            i < count ? poseTracker.Now(tracker.Tracks()[static_cast<std::size_t>(i)]) : vyrfx::PoseNow{};
    const GLint boxes = shader.FindUniform("blobBox");
    const GLint infos = shader.FindUniform("blobInfo");
    const GLint blobCount = shader.FindUniform("blobCount");
    if (boxes >= 0) glUniform4fv(boxes, vyrfx::kMaxBlobs, uniformBoxes.data());
    if (infos >= 0) glUniform4fv(infos, vyrfx::kMaxBlobs, uniformInfos.data());
    if (blobCount >= 0) glUniform1i(blobCount, count);
}

void BlobFX::ReleaseResources() {
    readback.Release();
    // The source's destructor makes no GL call, so its objects have to be released here.
    if (poseSource) poseSource->Release();
    FXBase::ReleaseResources();
}
