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
#include "framework/PassDrawing.h"
#include "framework/PerformanceMonitor.h"
#include "framework/RenderTarget.h"
#include "framework/SharedTargetRegistry.h"
#include "ffglex/ShaderProgram.h"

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
    float GetFrameInterval() const { return frameClock.frameInterval; }
    float GetBeatClock() const { return frameClock.barCounter + frameClock.previousBarPhase; }
    vyrfx::FieldSize GetFieldSize() const { return {fields.width, fields.height}; }
    int GetScaledWidth() const { return output.scaledWidth; }
    int GetScaledHeight() const { return output.scaledHeight; }
    bool IsStabilisationActive() const { return stabilisation.active; }
    const vyrfx::PingPongPair& GetMaskFieldPair() const { return fields.maskFieldPair; }
    const vyrfx::PingPongPair& GetMotionFieldPair() const { return fields.motionFieldPair; }
    const vyrfx::PingPongPair& GetPhysicsFieldPair() const { return fields.physicsFieldPair; }
    const vyrfx::PingPongPair& GetSpringPair() const { return fields.springPair; }
    const vyrfx::PingPongPair& GetStabilisedInputPair() const { return stabilisation.stabilisedInputPair; }
    const vyrfx::PingPongPair& GetRevealPair() const { return stabilisation.revealPair; }
    const vyrfx::RenderTarget& GetInertiaTarget() const { return fields.inertiaTarget; }
    const vyrfx::SharedTargetHandle& GetScaledTargetHandle() const { return output.scaledTarget; }
    // GL names of the framework's pass programs (0 while not compiled); tests read back the
    // uniforms a frame left on them.
    struct PassPrograms {
        GLuint inputStabiliser, reveal, mask, blur, maskStabiliser, motion, physicsSignal, physics, inertia, blit;
    };
    PassPrograms GetPassPrograms() const {
        return {stabilisation.inputStabiliserProgram.GetGLID(), stabilisation.revealProgram.GetGLID(),
                fields.maskProgram.GetGLID(),                   fields.blurProgram.GetGLID(),
                fields.maskStabiliserProgram.GetGLID(),         fields.motionProgram.GetGLID(),
                fields.physicsSignalProgram.GetGLID(),          fields.physicsProgram.GetGLID(),
                fields.inertiaProgram.GetGLID(),
                output.blitProgram.GetGLID()};
    }
    // The debris system (tests may swap its program texts and read its state).
    vyrfx::DebrisSystem& GetDebris() { return debris; }

protected:
    // Called once, last in the effect's constructor, after the effect registered its own
    // parameters. `maskDefault`: 0 person by alpha, 1 person by luma key, 2 full frame.
    void SetupFramework(const std::string& effectSource, bool make3D, int autoMaterialIndex, int maskDefault);

    // Width and height of the area the main program draws this frame, as its `resolution`
    // uniform holds them; valid from SetMainUniforms on (for applyEffectUniforms).
    float MainPassWidth() const { return mainResolution[0]; }
    float MainPassHeight() const { return mainResolution[1]; }

    // The host's input of the frame in progress, from the field passes on: its GL name, the
    // picture's size and the texture's own size (the picture covers its bottom-left corner).
    struct InputPicture {
        GLuint texture = 0;
        int width = 0, height = 0;
        int textureWidth = 0, textureHeight = 0;
    };
    const InputPicture& CurrentInput() const { return currentInput; }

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
    struct MainTarget;
    enum class StabilisationMode { Off, Stabilise, StabiliseWithReveal };

    // The stabilisation stage: the input with its alpha smoothed in time, and the reveal map
    // of what changed, both at the stabilisation size.
    struct StabilisationStage {
        ffglex::ShaderProgram inputStabiliserProgram;
        vyrfx::PingPongPair stabilisedInputPair;
        ffglex::ShaderProgram revealProgram;  // compiled the first frame that needs it
        bool revealProgramFailed = false;   // not tried again until ReleaseResources
        vyrfx::PingPongPair revealPair;
        int width = 0;  // stabilisation size (0 while none is made)
        int height = 0;
        bool active = false;           // the stage ran on the previous frame
        bool revealRequested = false;  // the previous frame asked for the reveal pass
    };

    // The analysis fields, all at the field size: the mask with its blurs, smoothed in time;
    // motion; body physics with its spring; the pre-filtered inertia displacement.
    struct FieldStage {
        ffglex::ShaderProgram maskProgram;
        ffglex::ShaderProgram blurProgram;
        ffglex::ShaderProgram maskStabiliserProgram;
        ffglex::ShaderProgram motionProgram;   // only with motionAnalysis
        ffglex::ShaderProgram physicsSignalProgram;
        ffglex::ShaderProgram physicsProgram;
        ffglex::ShaderProgram inertiaProgram;  // only with genericInertia
        vyrfx::RenderTarget maskTarget;
        vyrfx::RenderTarget blurScratchTarget;
        vyrfx::PingPongPair maskFieldPair;
        vyrfx::PingPongPair motionFieldPair;
        vyrfx::PingPongPair physicsFieldPair;
        vyrfx::PingPongPair springPair;  // shares the physics index and warm-up counter
        // The flow's per-texel terms, padded on every side (32-bit float: it feeds sums).
        vyrfx::RenderTarget physicsSignalTarget;
        // Per half: the physics pass's framebuffer writing that half of the spring pair and of
        // the physics field pair at once.
        vyrfx::RenderTarget physicsOutputs[2];
        vyrfx::RenderTarget inertiaTarget;
        int width = 0;  // field size the targets were made for (0 while none)
        int height = 0;
    };

    // The main pass's scaled target and the blit that stretches it over the host viewport.
    struct OutputStage {
        ffglex::ShaderProgram blitProgram;  // compiled the first frame that needs it
        bool blitProgramFailed = false;   // not tried again until ReleaseResources
        vyrfx::SharedTargetHandle scaledTarget;
        int scaledWidth = 0;  // size the scaled target was acquired at (0 while none is held)
        int scaledHeight = 0;
    };

    // The host clock as the frame sees it: the frame interval and the bar count.
    struct FrameClock {
        double previousHostTime = -1.0;  // -1: none yet
        float frameInterval = 1.0f / 60.0f;
        float barCounter = 0.0f;  // whole bars since construction
        float previousBarPhase = 0.0f;
    };

    void RegisterFrameworkParams(bool make3D, int maskDefault);
    void SetDisplayNames();

    // ---- resources
    bool EnsureFieldTargets(const vyrfx::FieldSize& size);
    void ReleaseFieldTargets();

    // ---- the frame, stage by stage
    void ReadFrameSettings(FrameInput& frame) const;
    void ChooseRenderSize(FrameInput& frame) const;

    GLuint RunStabilisation(const FrameInput& frame);
    StabilisationMode DecideStabilisation(const FrameInput& frame);
    bool EnsureStabilisationTargets(const FrameInput& frame);
    bool EnsureRevealResources();
    void RunInputStabiliserPass(const FrameInput& frame);
    void RunRevealPass(const FrameInput& frame);

    void RunFieldPasses(const FrameInput& frame);
    void RunMaskPasses(const FrameInput& frame);
    void RunMotionPass(const FrameInput& frame);
    void UpdateFrameInterval();
    void RunPhysicsPass(const FrameInput& frame);
    void RunInertiaPass(const FrameInput& frame);

    MainTarget ChooseMainTarget(const FrameInput& frame);
    void DrawMainPass(const FrameInput& frame, const MainTarget& target);
    void SetMainUniforms(const FrameInput& frame, bool offscreen, vyrfx::ScopedTextureUnits& units);
    // The `resolution` the main program draws at this frame (the render size, or the host
    // viewport when it draws straight into the host's framebuffer).
    float mainResolution[2] = {0.0f, 0.0f};
    InputPicture currentInput;
    float AdvanceBarClock();
    void RunBlit(const FrameInput& frame, const vyrfx::RenderTarget& scaled);
    void HandOverToDebris(const FrameInput& frame);

    std::string mainFragmentCode;

    // ---- per-instance state
    StabilisationStage stabilisation;
    FieldStage fields;
    OutputStage output;
    vyrfx::DebrisSystem debris;
    FrameClock frameClock;
    vyrfx::PerformanceMonitor performance;
};
