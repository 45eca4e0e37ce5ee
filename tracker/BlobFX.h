// The blob tracker layer of the framework: once per frame it reads the person mask (or the
// motion field, or the picture's brightness) back without waiting for the GPU, finds the
// people on a 4 x 4 cell grid, follows up to sixteen of them with stable ids, and hands them
// to the effect's shader as `blobBox`, `blobInfo` and `blobCount`. With "Pose" at "Network"
// it also has a pose landmark network read the people's crops, a few a frame, and keeps their
// landmarks beside the tracks.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "framework/FXBase.h"
#include "tracker/BlobAnalysis.h"
#include "tracker/BlobTracker.h"
#include "ffglex/FieldReadback.h"
#include "tracker/PoseSource.h"
#include "tracker/PoseTracker.h"

class BlobFX : public FXBase {
public:
    BlobFX();
    ~BlobFX() override = default;

    void ReleaseResources() override;

    const vyrfx::BlobTracker& GetTracker() const { return tracker; }
    const std::vector<vyrfx::BlobDetection>& GetHeldDetections() const { return heldDetections; }
    const vyrfx::PoseTracker& GetPoseTracker() const { return poseTracker; }

    // Where the landmarks come from while "Pose" is "Network" (none: every person keeps the
    // box geometry). The source is asked for nothing, and so makes no program, in Box mode.
    void SetPoseSource(std::unique_ptr<vyrfx::PoseSource> source) { poseSource = std::move(source); }
    vyrfx::PoseSource* GetPoseSource() const { return poseSource.get(); }
    // "Pose" at "Network" (the parameter's fallback is "Box").
    bool PoseNetworkChosen() const;

protected:
    void analyseFrame() override;
    void applyEffectUniforms() override;
    // The boxes (x0, y0, x1, y1 in picture uv, one vec4 per track) and the track count that
    // applyEffectUniforms uploaded this frame.
    const float* UploadedBoxes() const { return uniformBoxes.data(); }
    // (alpha, id, area, age) per track, as uploaded.
    const float* UploadedInfos() const { return uniformInfos.data(); }
    int UploadedCount() const { return uniformCount; }
    // Per uploaded track, its landmarks where they are now (none present in Box mode).
    const std::array<vyrfx::PoseNow, vyrfx::kMaxBlobs>& UploadedPoses() const { return uniformPoses; }

private:
    // Which field and channel a new read takes, from "Blob_Source" and "Scope".
    struct Source {
        const vyrfx::PingPongPair* field;
        int channel;
    };
    Source ChooseSource() const;
    void UpdateTracks();

    ffglex::FieldReadback readback;
    vyrfx::BlobAnalyser analyser;
    vyrfx::BlobTracker tracker;
    std::vector<vyrfx::BlobDetection> heldDetections;
    vyrfx::PoseTracker poseTracker;
    std::unique_ptr<vyrfx::PoseSource> poseSource;
    std::array<vyrfx::PoseNow, vyrfx::kMaxBlobs> uniformPoses{};
    std::array<float, 4 * vyrfx::kMaxBlobs> uniformBoxes{};
    std::array<float, 4 * vyrfx::kMaxBlobs> uniformInfos{};
    int uniformCount = 0;
};
