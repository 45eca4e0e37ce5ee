// The crowd effect: people turned into soft pastel normal-map bodies, each tracked person
// dressed with a face box, object boxes, label tags and a stick-figure skeleton.
#pragma once

#include "tracker/BlobFX.h"

class Qelt_Tessivaline : public BlobFX {
public:
    Qelt_Tessivaline();
    ~Qelt_Tessivaline() override = default;

protected:
    void applyEffectUniforms() override;
    // Uploads `blobReach` for `count` people's boxes (picture uv) and infos (alpha, id, area,
    // age), one vec4 each, at this frame's main-pass size and overlay switches.
    void UploadTrackReaches(const float* boxes, const float* infos, int count);
};
