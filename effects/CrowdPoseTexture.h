// The main pass's pose texture: one RGBA32F row of kCrowdPoseTexels texels per person (see
// CrowdPoseGeometry.h), made once, filled each frame that "Pose" is "Network", and bound to its
// texture unit from the effect's uniforms until the main pass has drawn.
#pragma once

#include <GL/glew.h>

#include <array>
#include <optional>

#include "effects/CrowdPoseGeometry.h"
#include "framework/PassDrawing.h"

namespace vyrfx {

// The unit the main program reads `blobPose` from (the framework's samplers take 0, 1, 3, 5,
// 6 and 15).
constexpr GLuint kCrowdPoseUnit = 8;

class CrowdPoseTexture {
public:
    using Rows = std::array<float, 4 * kCrowdPoseTexels * kCrowdPoseRows>;

    CrowdPoseTexture() = default;
    ~CrowdPoseTexture() = default;  // makes no GL call: Release() first
    CrowdPoseTexture(const CrowdPoseTexture&) = delete;
    CrowdPoseTexture& operator=(const CrowdPoseTexture&) = delete;

    // Fills the texture with `rows` (made the first time) and binds it to kCrowdPoseUnit,
    // keeping that unit's previous texture and the active unit for Unbind. Puts back the
    // pixel-unpack buffer and the unpack settings it changes. False when the texture cannot be
    // made (nothing is then bound).
    bool UploadAndBind(const Rows& rows);
    // Puts back the unit's texture and the active unit as UploadAndBind found them.
    void Unbind() { binding.reset(); }
    void Release();
    GLuint Texture() const { return texture; }

private:
    GLuint texture = 0;
    std::optional<ScopedTextureUnits> binding;
};

}  // namespace vyrfx
