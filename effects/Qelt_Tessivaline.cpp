/*
 * Registers the crowd effect's host parameters and, on each frame, uploads the overlay data its
 * main program draws from. Per-person boxes and infos come from the base class.
 * UploadCrowdOverlays turns them into one reach vec4 per slot and, when poses are given, first
 * builds landmark layouts that go into a texture and also feed the reaches. The texture stays
 * bound through the main draw and is unbound in afterMainPass.
 */
#include "effects/Qelt_Tessivaline.h"

#include <algorithm>
#include <array>
#include <memory>

#include "effects/CrowdTrackReach.h"
#include "effects/NetworkPoseSource.h"
#include "effects/QeltTessivalineSource.h"
#include "ffgl/FFGLPluginInfo.h"
#include "VyrVersion.h"

namespace {
// What the host sees of this module: the effect "Vyr Tessivaline", ID "Z9T4", FFGL 2.1, the
// project's version, and the factory that makes its plug-in objects. Registered when the
// library is loaded.
const CFFGLPluginInfo pluginInfo(CreateInstance<Qelt_Tessivaline>, "Z9T4", "Vyr Tessivaline",
                                 /*API*/ 2, 1, VYR_VERSION_MAJOR, VYR_VERSION_MINOR, FF_EFFECT, "", "");
}  // namespace

Qelt_Tessivaline::Qelt_Tessivaline() {
    using ffglqs::ParamOption;
    using ffglqs::ParamRange;

    // The names are lookup keys: ParamValueOr matches them exactly, so renaming one here alone
    // makes its reader silently use the fallback.
    AddParam(ParamOption::Create("Blob_Source", {"Motion", "Bright", "Person"}, 2));
    AddParam(ParamRange::Create("Threshold", 0.5f, {0.02f, 0.98f}));
    AddParam(ParamRange::Create("Max_Blobs", 12.0f, {1.0f, 16.0f}));
    AddParam(ParamRange::Create("Blob_Smooth", 0.6f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Normal", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Bump", 0.3f, {0.0f, 2.0f}));
    AddParam(ParamRange::Create("Shine", 0.4f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Boxes", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Object_Boxes", 0.8f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Skeleton", 0.25f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Labels", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Background", {"Transparent", "White", "Source"}, 0));
    AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}));

    // Debris "Auto" stands for row 9, "Digital", and the mask starts as person by alpha.
    SetupFramework(kQeltTessivalineSource, /*make3D=*/true, /*autoMaterial=*/9, /*maskDefault=*/0);
    // Behind the framework's parameters, so that every earlier index stays.
    AddParam(ParamOption::Create("Pose", {"Box", "Network"}, 0));
    // Asked for landmarks only with "Pose" at "Network": in "Box" it makes nothing.
    SetPoseSource(std::make_unique<vyrfx::NetworkPoseSource>());
}

void Qelt_Tessivaline::applyEffectUniforms() {
    BlobFX::applyEffectUniforms();
    // A null pose pointer selects the layout fitted to the boxes alone.
    UploadCrowdOverlays(UploadedBoxes(), UploadedInfos(), UploadedCount(),
                        PoseNetworkChosen() ? UploadedPoses().data() : nullptr);
}

void Qelt_Tessivaline::UploadCrowdOverlays(const float* boxes, const float* infos, int count,
                                           const vyrfx::PoseNow* poses) {
    vyrfx::CrowdOverlaySwitches switches;
    // At exactly 0.5 both box switches are on, while labels need more than 0.5.
    switches.boxes = ParamValueOr("Boxes", 1.0f) >= 0.5f;
    switches.objectBoxes = ParamValueOr("Object_Boxes", 0.8f) >= 0.5f;
    switches.labels = ParamValueOr("Labels", 1.0f) > 0.5f;
    // Bounds every index below: the layouts, the texture rows and the reaches hold
    // kCrowdReachSlots people.
    count = std::clamp(count, 0, vyrfx::kCrowdReachSlots);

    std::array<vyrfx::CrowdPoseLayout, vyrfx::kCrowdReachSlots> layouts{};
    if (poses) {
        // The floor of 1 avoids dividing by a zero height; 1920 x 1080 gives about 1.78.
        const float aspect = MainPassWidth() / std::max(MainPassHeight(), 1.0f);
        vyrfx::CrowdPoseTexture::Rows rows{};
        for (int i = 0; i < count; ++i) {
            layouts[i] = vyrfx::CrowdPoseLayoutFor(poses[i], boxes + 4 * i, aspect);
            // A person's row is kCrowdPoseTexels texels of four floats, so person 2 starts at
            // float 8 * kCrowdPoseTexels.
            vyrfx::CrowdPoseRow(layouts[i], rows.data() + 4 * vyrfx::kCrowdPoseTexels * i);
        }
        if (poseTexture.UploadAndBind(rows)) shader.Set("blobPose", static_cast<int>(vyrfx::kCrowdPoseUnit));
    }
    const auto reaches = vyrfx::CrowdTrackReaches(boxes, infos, count, MainPassWidth(), MainPassHeight(), switches,
                                                  poses ? layouts.data() : nullptr);
    const GLint location = shader.FindUniform("blobReach");
    // Sends all slots, not just `count`, so no slot keeps an earlier frame's value.
    if (location >= 0) glUniform4fv(location, vyrfx::kCrowdReachSlots, reaches.data());
}

// Runs whatever "Pose" is set to, even when this frame bound no pose texture.
void Qelt_Tessivaline::afterMainPass() { poseTexture.Unbind(); }

void Qelt_Tessivaline::ReleaseResources() {
    poseTexture.Release();
    BlobFX::ReleaseResources();
}
