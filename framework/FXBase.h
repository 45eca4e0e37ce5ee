// The effect framework's base class. Effects built on it hand their fragment source to
// SetupFramework at the end of their constructor; the framework registers its own host
// parameters behind the effect's, names every parameter for display, fixes its feature flags
// and assembles the main fragment program. Every frame it runs the stabilisation stage, the
// analysis fields at 480 columns, the effect's main pass (at the render scale) and the blit
// or debris stage.
#pragma once

#include <string>

#include "ffglqs/Effect.h"
#include "framework/DebrisSystem.h"
#include "framework/PerformanceMonitor.h"
#include "framework/RenderTarget.h"
#include "framework/SharedTargetRegistry.h"
#include "host/ShaderProgram.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override = default;

    // ---- quick-start hooks
    // Compiles the analysis programs; no target is made until the first frame.
    FFUInt32 InitResources() override;
    // The frame: fields, main pass, blit or debris. Leaves the host's state as it found it.
    FFUInt32 RenderFrame(ProcessOpenGLStruct* frame) override;
    // Releases every GL object of the framework.
    void ReleaseResources() override;

    // Debris material used when "Material" is "Auto" (0 "Fragment" ... 9 "Digital").
    int GetAutoMaterial() const { return autoMaterial; }
    bool GetMotionAnalysis() const { return motionAnalysis; }
    bool GetMotionReveal() const { return motionReveal; }
    bool GetGenericInertia() const { return genericInertia; }
    const std::string& GetMainFragmentCode() const { return mainFragmentCode; }

    // Value of the parameter named exactly `name`, or `fallback` when there is none.
    float ParamValueOr(const char* name, float fallback) const;

    // ---- frame rules, exposed for tests
    // Render scale for a host viewport: "Full" 1, "75%" 0.75, "50%" 0.5; "Auto" keeps at most
    // the pixel count of 3840 x 2160.
    static double RenderScaleFor(float renderScaleOption, int viewportWidth, int viewportHeight);
    // max(16, round(size * scale)) with the product in single precision.
    static int RenderExtent(int viewportExtent, double scale);
    // Frame interval from the host clock: 1/60 without a usable previous time, else the step
    // clamped to 1/240 .. 1/15 s.
    static float FrameIntervalFor(double previousHostTime, double hostTime);

    // ---- state, exposed for tests
    float GetFrameInterval() const { return frameInterval; }
    float GetBeatClock() const { return barCounter + previousBarPhase; }
    vyrfx::FieldSize GetFieldSize() const { return {fieldWidth, fieldHeight}; }
    int GetScaledWidth() const { return scaledWidth; }
    int GetScaledHeight() const { return scaledHeight; }
    bool IsStabilisationActive() const { return stabilisationActive; }
    const vyrfx::PingPongPair& GetMaskFieldPair() const { return maskFieldPair; }
    const vyrfx::PingPongPair& GetMotionFieldPair() const { return motionFieldPair; }
    const vyrfx::PingPongPair& GetPhysicsFieldPair() const { return physicsFieldPair; }
    const vyrfx::PingPongPair& GetStabilisedInputPair() const { return stabilisedInputPair; }
    const vyrfx::PingPongPair& GetRevealPair() const { return revealPair; }
    const vyrfx::RenderTarget& GetInertiaTarget() const { return inertiaTarget; }
    const vyrfx::SharedTargetHandle& GetScaledTargetHandle() const { return scaledTarget; }
    // The debris system (tests may swap its program texts and read its state).
    vyrfx::DebrisSystem& GetDebris() { return debris; }

protected:
    // Called once, last in the effect's constructor, after the effect registered its own
    // parameters. `maskDefault`: 0 person by alpha, 1 person by luma key, 2 full frame.
    void SetupFramework(const std::string& effectSource, bool make3D, int autoMaterialIndex, int maskDefault);

    // ---- hooks for subclasses
    // After the field passes, host viewport restored: the newest mask and motion fields hold
    // this frame's fields.
    virtual void analyseFrame() {}
    // With the main program current and every framework uniform and texture set.
    virtual void applyEffectUniforms() {}
    // Right after the main draw, before any texture is unbound.
    virtual void afterMainPass() {}

    // ---- framework flags, fixed once SetupFramework has returned
    int autoMaterial = 0;
    bool motionAnalysis = false;
    bool motionReveal = false;
    bool genericInertia = false;

private:
    struct FrameInput;

    void RegisterFrameworkParams(bool make3D, int maskDefault);
    void SetDisplayNames();

    bool EnsureFieldTargets(const vyrfx::FieldSize& size);
    GLuint RunStabilisation(const FFGLTextureStruct& input, double renderScale, int renderWidth, int renderHeight);
    void RunFieldPasses(const FrameInput& frame);
    void RunMainPass(const FrameInput& frame);
    void ReleaseFieldTargets();

    std::string mainFragmentCode;

    // ---- per-instance state
    bool stabilisationActive = false;
    bool revealRequested = false;
    host::ShaderProgram blitProgram;
    vyrfx::SharedTargetHandle scaledTarget;
    int scaledWidth = 0;
    int scaledHeight = 0;
    vyrfx::PerformanceMonitor performance;

    host::ShaderProgram motionProgram;
    vyrfx::PingPongPair motionFieldPair;
    host::ShaderProgram physicsProgram;
    vyrfx::PingPongPair physicsFieldPair;
    vyrfx::RenderTarget inertiaTarget;
    host::ShaderProgram inertiaProgram;
    vyrfx::PingPongPair springPair;  // shares the physics index and warm-up counter

    double previousHostTime = -1.0;
    bool revealProgramFailed = false;
    bool blitProgramFailed = false;
    vyrfx::DebrisSystem debris;
    float frameInterval = 1.0f / 60.0f;

    host::ShaderProgram inputStabiliserProgram;
    host::ShaderProgram maskStabiliserProgram;
    vyrfx::PingPongPair stabilisedInputPair;
    vyrfx::PingPongPair maskFieldPair;
    int stabilisationWidth = 0;
    int stabilisationHeight = 0;

    host::ShaderProgram revealProgram;
    vyrfx::PingPongPair revealPair;

    host::ShaderProgram maskProgram;
    host::ShaderProgram blurProgram;
    vyrfx::RenderTarget maskTarget;
    vyrfx::RenderTarget blurScratchTarget;

    float barCounter = 0.0f;
    float previousBarPhase = 0.0f;
    int fieldWidth = 0;
    int fieldHeight = 0;
};
