// The effect framework's base class. Effects built on it hand their fragment source to
// SetupFramework at the end of their constructor; the framework registers its own host
// parameters behind the effect's, names every parameter for display, fixes its feature flags
// and assembles the main fragment program.
#pragma once

#include <string>

#include "ffglqs/Effect.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override = default;

    // Debris material used when "Material" is "Auto" (0 "Fragment" ... 9 "Digital").
    int GetAutoMaterial() const { return autoMaterial; }
    bool GetMotionAnalysis() const { return motionAnalysis; }
    bool GetMotionReveal() const { return motionReveal; }
    bool GetGenericInertia() const { return genericInertia; }
    const std::string& GetMainFragmentCode() const { return mainFragmentCode; }

    // Value of the parameter named exactly `name`, or `fallback` when there is none.
    float ParamValueOr(const char* name, float fallback) const;

protected:
    // Called once, last in the effect's constructor, after the effect registered its own
    // parameters. `maskDefault`: 0 person by alpha, 1 person by luma key, 2 full frame.
    void SetupFramework(const std::string& effectSource, bool make3D, int autoMaterialIndex, int maskDefault);

    // ---- hooks for subclasses
    virtual void analyseFrame() {}
    virtual void applyEffectUniforms() {}
    virtual void afterMainPass() {}

    // ---- framework flags, fixed once SetupFramework has returned
    int autoMaterial = 0;
    bool motionAnalysis = false;
    bool motionReveal = false;
    bool genericInertia = false;

private:
    void RegisterFrameworkParams(bool make3D, int maskDefault);
    void SetDisplayNames();

    std::string mainFragmentCode;
};
