// The crowd effect: people turned into soft pastel normal-map bodies, each tracked person
// dressed with a face box, object boxes, label tags and a stick-figure skeleton, fitted to
// their box or (with "Pose" at "Network") to their body landmarks.
#pragma once

#include "effects/CrowdPoseTexture.h"
#include "tracker/BlobFX.h"

class Qelt_Tessivaline : public BlobFX {
public:
    Qelt_Tessivaline();
    ~Qelt_Tessivaline() override = default;

    void ReleaseResources() override;

protected:
    void applyEffectUniforms() override;
    void afterMainPass() override;
    // Uploads `blobReach` for `count` people's boxes (picture uv) and infos (alpha, id, area,
    // age), one vec4 each, at this frame's main-pass size and overlay switches; with `poses`
    // (one per person, "Pose" at "Network") also their landmark layouts (`blobPose`), which
    // widen their reach.
    void UploadCrowdOverlays(const float* boxes, const float* infos, int count, const vyrfx::PoseNow* poses);

private:
    vyrfx::CrowdPoseTexture poseTexture;
};
