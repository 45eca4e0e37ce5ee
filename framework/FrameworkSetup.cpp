// SetupFramework: the framework's host parameters, display names, feature flags and the
// main program's fragment code.
#include <algorithm>

#include "framework/FXBase.h"
#include "framework/ShaderAssembly.h"

namespace {
// Debris materials an effect may pick for "Auto": 0 "Fragment" ... 9 "Digital".
constexpr int kLastAutoMaterial = 9;

// An auto material n stands for entry n + 2 here, because "None" and "Auto" come first: 0 is
// "Fragment" and 9 is "Digital". Inserting or reordering labels breaks that match.
const std::vector<std::string> kMaterialLabels = {"None",  "Auto",     "Fragment", "Solid",  "Leaf Paper", "Water",
                                                  "Viscous", "Gas Fire", "Light",    "Sparks", "Sand Dust",  "Digital"};
}  // namespace

void FXBase::SetupFramework(const std::string& effectSource, bool make3D, int autoMaterialIndex, int maskDefault) {
    autoMaterial = std::clamp(autoMaterialIndex, 0, kLastAutoMaterial);
    // Has to run before the code is assembled, since it settles motionReveal, and before the
    // display names, which are made only for parameters registered by then.
    RegisterFrameworkParams(make3D, maskDefault);
    SetDisplayNames();

    genericInertia = vyrfx::WantsGenericInertia(effectSource);

    mainFragmentCode = vyrfx::AssembleMainFragmentCode(effectSource, {genericInertia, make3D, motionReveal});
    SetFragmentShader(mainFragmentCode);
}

void FXBase::RegisterFrameworkParams(bool make3D, int maskDefault) {
    using ffglqs::ParamOption;
    using ffglqs::ParamRange;

    // An effect that already has its own "Motion_Sens" gets none of these four parameters, and
    // motionReveal goes into the code assembly as false. motionAnalysis is then left as it was.
    if (!FindParam("Motion_Sens")) {
        motionReveal = true;
        AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
        AddParam(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
        AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
        motionAnalysis = true;
    } else {
        motionReveal = false;
    }
    if (make3D) AddParam(ParamRange::Create("Studio_3D", 0.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Debris", 0.35f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Collide", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Ground", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Material", kMaterialLabels, 0));
    AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
    // maskDefault sets the defaults of two options: 2 gives "Full Frame" with the alpha mask, 1
    // gives "Person" with "Luma Key", and other values give "Person" with the alpha mask.
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskDefault == 2 ? 0u : 1u));
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (VyrAlpha)", "Luma Key"}, maskDefault == 1 ? 1u : 0u));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
}

void FXBase::SetDisplayNames() {
    for (unsigned i = 0; i < GetNumParams(); ++i) {
        // Only this copy is changed. The parameter name keeps its underscores, which lookups such
        // as the one for "Motion_Sens" depend on, while "Mask_Source" is shown as "Mask Source".
        std::string displayName = GetParamDescription(i)->name;
        std::replace(displayName.begin(), displayName.end(), '_', ' ');
        SetParamDisplayName(i, displayName);
    }
}
