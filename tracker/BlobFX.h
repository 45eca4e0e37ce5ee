// The blob tracker layer of the framework: once per frame it reads the person mask (or the
// motion field, or the picture's brightness) back without waiting for the GPU, finds the
// people on a 4 x 4 cell grid, follows up to sixteen of them with stable ids, and hands them
// to the effect's shader as `blobBox`, `blobInfo` and `blobCount`.
#pragma once

#include <array>
#include <vector>

#include "framework/FXBase.h"
#include "tracker/BlobAnalysis.h"
#include "tracker/BlobTracker.h"
#include "tracker/FieldReadback.h"

class BlobFX : public FXBase {
public:
    BlobFX();
    ~BlobFX() override = default;

    void ReleaseResources() override;

    const vyrfx::BlobTracker& GetTracker() const { return tracker; }
    const std::vector<vyrfx::BlobDetection>& GetHeldDetections() const { return heldDetections; }

protected:
    void analyseFrame() override;
    void applyEffectUniforms() override;
    // The boxes (x0, y0, x1, y1 in picture uv, one vec4 per track) and the track count that
    // applyEffectUniforms uploaded this frame.
    const float* UploadedBoxes() const { return uniformBoxes.data(); }
    // (alpha, id, area, age) per track, as uploaded.
    const float* UploadedInfos() const { return uniformInfos.data(); }
    int UploadedCount() const { return uniformCount; }

private:
    // Which field and channel a new read takes, from "Blob_Source" and "Scope".
    struct Source {
        const vyrfx::PingPongPair* field;
        int channel;
    };
    Source ChooseSource() const;
    void UpdateTracks();

    vyrfx::FieldReadback readback;
    vyrfx::BlobAnalyser analyser;
    vyrfx::BlobTracker tracker;
    std::vector<vyrfx::BlobDetection> heldDetections;
    std::array<float, 4 * vyrfx::kMaxBlobs> uniformBoxes{};
    std::array<float, 4 * vyrfx::kMaxBlobs> uniformInfos{};
    int uniformCount = 0;
};
