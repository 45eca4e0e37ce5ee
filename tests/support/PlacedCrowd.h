// The crowd effect with its tracked people replaced by boxes and ids the test chooses, so that
// every overlay lands at a place the test can work out for itself.
#pragma once

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <vector>

#include "effects/Qelt_Tessivaline.h"

namespace vyrtest {

struct PlacedPerson {
    std::array<float, 4> box;  // x0, y0, x1, y1 in picture uv, origin bottom-left
    float id;
};

class PlacedCrowd : public Qelt_Tessivaline {
public:
    std::vector<PlacedPerson> people;
    // Their landmarks, one per person (missing ones have none), used while "Pose" is "Network".
    std::vector<vyrfx::PoseNow> poses;

protected:
    // Uploads the chosen people in place of the tracker's (opacity 1; the effect reads only
    // the box and the id).
    void applyEffectUniforms() override {
        std::array<float, 64> boxData{}, infoData{};
        for (std::size_t i = 0; i < people.size() && i < 16; ++i) {
            for (int k = 0; k < 4; ++k) boxData[i * 4 + k] = people[i].box[k];
            infoData[i * 4 + 0] = 1.0f;
            infoData[i * 4 + 1] = people[i].id;
        }
        glUniform4fv(shader.FindUniform("blobBox"), 16, boxData.data());
        glUniform4fv(shader.FindUniform("blobInfo"), 16, infoData.data());
        glUniform1i(shader.FindUniform("blobCount"), static_cast<int>(people.size()));
        std::array<vyrfx::PoseNow, 16> poseData{};
        std::copy_n(poses.begin(), std::min<std::size_t>(poses.size(), 16), poseData.begin());
        UploadCrowdOverlays(boxData.data(), infoData.data(), static_cast<int>(std::min<std::size_t>(people.size(), 16)),
                            PoseNetworkChosen() ? poseData.data() : nullptr);
    }
};

}  // namespace vyrtest
