// FXBase's frame: the render-scale rule, the field-target check, the stabilisation stage, the
// analysis-field passes, the main pass with its target choice and uniforms, the blit and the
// hand-over to the debris stage. Each pass takes its uniform values from the tested rules of
// FieldPassUniforms and sets them as that pass's uniform table lists them.
//
// [SECTION] Frame rules (render scale, render size, frame interval)
// [SECTION] Resources (InitResources, ReleaseResources, field targets)
// [SECTION] The frame
// [SECTION] Stabilisation stage
// [SECTION] Field passes
// [SECTION] Main pass and output
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "ffglex/ScopedBindings.h"
#include "framework/FXBase.h"
#include "framework/DebrisPresets.h"
#include "framework/FieldPassUniforms.h"
#include "framework/PassDrawing.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

// "Auto" render scale keeps the main pass at most at the pixel count of 3840 x 2160 ...
constexpr double kAutoScalePixelBudget = 8294400.0;
// ... and only scales when that saves at least 8 % per axis.
constexpr double kAutoScaleThreshold = 0.92;
// Below this the main pass draws into a scaled target and is stretched over the viewport.
constexpr double kFullScaleLimit = 0.999;
// Render sizes never go below 16 x 16.
constexpr int kMinRenderExtent = 16;
// Above this many render pixels, inertia is pre-filtered once per frame at field resolution.
constexpr double kBigOutputPixels = 4000000.0;
// "Edge_Smooth" at or below this turns the stabilisation off (without motion reveal).
constexpr float kNoEdgeSmoothing = 0.001f;

// Texture units of the main program's framework samplers.
constexpr GLuint kUnitInput = 0;
constexpr GLuint kUnitMaskField = 1;
constexpr GLuint kUnitMotionField = 3;
constexpr GLuint kUnitPhysField = 5;
constexpr GLuint kUnitRevealField = 6;
constexpr GLuint kUnitInertiaField = 15;

// Sets one uniform of a pass from the member its table line names.
template <typename Uniforms>
void SetUniform(ffglex::ShaderProgram& program, const vyrfx::UniformField<Uniforms>& field, const Uniforms& values) {
    if (field.vec2) {
        const vyrfx::UniformVec2& value = values.*field.vec2;
        program.Set(field.name, value.x, value.y);
    } else {
        program.Set(field.name, values.*field.scalar);
    }
}

// Sets every uniform a pass's table lists, in the table's order, from the values worked out
// for this frame. The lines are expanded rather than looped over, so that each call sees its
// line as a constant and sets its one uniform directly.
template <typename Uniforms, std::size_t Count, std::size_t... Line>
void SetUniforms(ffglex::ShaderProgram& program, const vyrfx::UniformField<Uniforms> (&table)[Count],
                 const Uniforms& values, std::index_sequence<Line...>) {
    (SetUniform(program, table[Line], values), ...);
}

template <typename Uniforms, std::size_t Count>
void SetUniforms(ffglex::ShaderProgram& program, const vyrfx::UniformField<Uniforms> (&table)[Count],
                 const Uniforms& values) {
    SetUniforms(program, table, values, std::make_index_sequence<Count>());
}

// Compiles a lazily made framework program once: a failure is remembered in `failed` so the
// compile is not tried again until the resources are released.
void CompileOnce(ffglex::ShaderProgram& program, bool& failed, const char* fragmentText) {
    if (!program.IsReady() && !failed && !program.Compile(vyrfx::kFieldVertexShader, "", fragmentText)) failed = true;
}

}  // namespace

// What one frame works from: the host input, the host viewport and render size, and the host
// parameters the passes read (looked up once per frame).
struct FXBase::FrameInput {
    const FFGLTextureStruct* input = nullptr;
    vyrfx::UniformVec2 maxUV{1.0f, 1.0f};
    GLint hostViewport[4] = {0, 0, 0, 0};
    double scale = 1.0;
    int renderWidth = kMinRenderExtent;
    int renderHeight = kMinRenderExtent;
    bool bigOutput = false;
    GLuint workingInput = 0;  // the host input, or the stabilised input once the stage ran

    float maskMode = 0.0f;
    float lumaKey = 0.12f;
    float edgeSmooth = 0.8f;
    bool person = true;     // no "Scope", or "Scope" is "Person"
    bool motionOn = false;  // motion reveal registered, "Motion_Mode" on and "Motion" above 0
    float motionSens = 0.6f;
    float motionDecay = 0.92f;
    float inertia = 1.0f;
};

// Where the main pass draws: the debris target, the scaled target or (neither set) the host
// framebuffer.
struct FXBase::MainTarget {
    const vyrfx::RenderTarget* offscreen = nullptr;
    bool scaled = false;
    bool debrisStage = false;
};

// ---------------------------------------------------------------- [SECTION] Frame rules

double FXBase::RenderScaleFor(float renderScaleOption, int viewportWidth, int viewportHeight) {
    const long option = std::isfinite(renderScaleOption) ? std::lround(renderScaleOption) : 0;
    switch (option) {
        case 1: return 1.0;
        case 2: return 0.75;
        case 3: return 0.5;
        default: break;
    }
    const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
    if (pixels > 1.0) {
        const double t = std::sqrt(kAutoScalePixelBudget / pixels);
        if (t < kAutoScaleThreshold) return t;
    }
    return 1.0;
}

int FXBase::RenderExtent(int viewportExtent, double scale) {
    const float product = static_cast<float>(viewportExtent) * static_cast<float>(scale);
    return std::max(kMinRenderExtent, static_cast<int>(std::lround(product)));
}

float FXBase::FrameIntervalFor(double previousHostTime, double hostTime) {
    if (previousHostTime < 0.0 || !(previousHostTime < hostTime)) return 1.0f / 60.0f;
    const double step = hostTime - previousHostTime;
    if (step < 1.0 / 240.0) return static_cast<float>(1.0 / 240.0);
    if (step > 1.0 / 15.0) return static_cast<float>(1.0 / 15.0);
    return static_cast<float>(step);
}

// ---------------------------------------------------------------- [SECTION] Resources

FFUInt32 FXBase::InitResources() {
    using namespace vyrfx;
    const std::string vertex = kFieldVertexShader;
    FieldStage& f = fields;
    if (!f.maskProgram.Compile(vertex, "", kMaskFragmentShader)) return FF_FAIL;
    if (!f.blurProgram.Compile(vertex, "", kBlurFragmentShader)) return FF_FAIL;
    if (motionAnalysis && !f.motionProgram.Compile(vertex, "", kMotionFragmentShader)) return FF_FAIL;
    if (!f.physicsSignalProgram.Compile(vertex, "", kPhysicsSignalFragmentShader)) return FF_FAIL;
    if (!f.physicsProgram.Compile(vertex, "", kPhysicsFragmentShader)) return FF_FAIL;
    if (!stabilisation.inputStabiliserProgram.Compile(vertex, "", kInputStabiliserFragmentShader)) return FF_FAIL;
    if (!f.maskStabiliserProgram.Compile(vertex, "", kMaskStabiliserFragmentShader)) return FF_FAIL;
    if (genericInertia && !f.inertiaProgram.Compile(vertex, "", kInertiaFragmentShader)) return FF_FAIL;
    return FF_SUCCESS;
}

void FXBase::ReleaseFieldTargets() {
    vyrfx::ReleaseRenderTarget(fields.maskTarget);
    vyrfx::ReleaseRenderTarget(fields.blurScratchTarget);
    fields.maskFieldPair.Release();
    fields.motionFieldPair.Release();
    fields.physicsFieldPair.Release();
    fields.springPair.Release();
    vyrfx::ReleaseRenderTarget(fields.physicsSignalTarget);
    for (vyrfx::RenderTarget& outputs : fields.physicsOutputs) vyrfx::ReleaseRenderTarget(outputs);
    vyrfx::ReleaseRenderTarget(fields.inertiaTarget);
}

void FXBase::ReleaseResources() {
    for (ffglex::ShaderProgram* program :
         {&fields.maskProgram, &fields.blurProgram, &fields.motionProgram, &fields.physicsSignalProgram, &fields.physicsProgram,
          &fields.inertiaProgram, &stabilisation.inputStabiliserProgram, &fields.maskStabiliserProgram,
          &stabilisation.revealProgram, &output.blitProgram})
        program->Release();
    ReleaseFieldTargets();
    stabilisation.stabilisedInputPair.Release();
    stabilisation.revealPair.Release();
    vyrfx::ReleaseSharedTarget(output.scaledTarget);
    debris.Release();
    performance.ReleaseQueries();

    fields.width = fields.height = 0;
    stabilisation.width = stabilisation.height = 0;
    output.scaledWidth = output.scaledHeight = 0;
    stabilisation.active = false;
    stabilisation.revealRequested = false;
    stabilisation.revealProgramFailed = false;
    output.blitProgramFailed = false;
}

bool FXBase::EnsureFieldTargets(const vyrfx::FieldSize& size) {
    FieldStage& f = fields;
    if (size.width == f.width && size.height == f.height && f.maskTarget.Exists() && f.blurScratchTarget.Exists())
        return true;

    const int w = size.width, h = size.height;
    if (!vyrfx::CreateRenderTarget(f.maskTarget, w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(f.blurScratchTarget, w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(f.maskFieldPair.halves[0], w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(f.maskFieldPair.halves[1], w, h, GL_RGBA16F)) return false;
    f.width = w;
    f.height = h;
    f.maskFieldPair.Restart();

    if (motionAnalysis) {
        for (vyrfx::RenderTarget& half : f.motionFieldPair.halves) {
            if (!vyrfx::CreateRenderTarget(half, w, h, GL_RGBA16F)) return false;
            vyrfx::ClearRenderTarget(half);
        }
        f.motionFieldPair.Restart();
    }
    for (int half = 0; half < 2; ++half) {
        if (!vyrfx::CreateRenderTarget(f.physicsFieldPair.halves[half], w, h, GL_RGBA16F)) return false;
        if (!vyrfx::CreateRenderTarget(f.springPair.halves[half], w, h, GL_RGBA16F)) return false;
        if (half == 0 && genericInertia && !vyrfx::CreateRenderTarget(f.inertiaTarget, w, h, GL_RGBA16F)) return false;
        vyrfx::ClearRenderTarget(f.physicsFieldPair.halves[half]);
        vyrfx::ClearRenderTarget(f.springPair.halves[half]);
        if (!vyrfx::CreateTwoOutputTarget(f.physicsOutputs[half], f.springPair.halves[half],
                                          f.physicsFieldPair.halves[half]))
            return false;
    }
    const int border = vyrfx::kPhysicsSignalBorder;
    if (!vyrfx::CreateRenderTarget(f.physicsSignalTarget, w + 2 * border, h + 2 * border, GL_RGBA32F)) return false;
    f.physicsFieldPair.Restart();
    frameClock.previousHostTime = -1.0;
    return true;
}

// ---------------------------------------------------------------- [SECTION] The frame

FFUInt32 FXBase::RenderFrame(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) return FF_FAIL;

    FrameInput in;
    in.input = frame->inputTextures[0];
    in.maxUV = vyrfx::InputCoordinateScale(in.input->Width, in.input->Height, in.input->HardwareWidth,
                                           in.input->HardwareHeight);

    // A field target that cannot be made fails the frame. Where only the later targets
    // failed, the next frame builds them all again.
    if (!EnsureFieldTargets(vyrfx::FieldSizeFor(currentViewport.width, currentViewport.height))) {
        fields.width = fields.height = 0;
        return FF_FAIL;
    }
    ReadFrameSettings(in);

    glGetIntegerv(GL_VIEWPORT, in.hostViewport);
    performance.BeginFrame();
    ChooseRenderSize(in);

    performance.MarkStage(vyrfx::FrameStage::Stab);
    in.workingInput = RunStabilisation(in);

    performance.MarkStage(vyrfx::FrameStage::Fields);
    RunFieldPasses(in);
    currentInput = {in.input->Handle, static_cast<int>(in.input->Width), static_cast<int>(in.input->Height),
                    static_cast<int>(in.input->HardwareWidth), static_cast<int>(in.input->HardwareHeight)};
    analyseFrame();

    performance.MarkStage(vyrfx::FrameStage::Hist);
    performance.MarkStage(vyrfx::FrameStage::Pre);
    performance.MarkStage(vyrfx::FrameStage::State);

    performance.MarkStage(vyrfx::FrameStage::Main);
    const MainTarget target = ChooseMainTarget(in);
    DrawMainPass(in, target);

    performance.MarkStage(vyrfx::FrameStage::Blit);
    if (target.scaled) RunBlit(in, *target.offscreen);
    performance.MarkStage(vyrfx::FrameStage::Debris);
    if (target.debrisStage) HandOverToDebris(in);

    performance.ReportPassTimes();
    performance.EndFrame(in.hostViewport[2], in.hostViewport[3], in.scale);
    return FF_SUCCESS;
}

void FXBase::ReadFrameSettings(FrameInput& in) const {
    const auto scope = FindParam("Scope");
    in.maskMode = vyrfx::MaskModeFor(ParamValueOr("Mask_Source", 0.0f),
                                     scope ? std::optional<float>(scope->GetValue()) : std::nullopt);
    in.lumaKey = ParamValueOr("Luma_Key", 0.12f);
    in.edgeSmooth = ParamValueOr("Edge_Smooth", 0.8f);
    in.person = !scope || scope->GetValue() >= 0.5f;
    in.motionOn = motionReveal && ParamValueOr("Motion_Mode", 0.0f) > 0.5f && ParamValueOr("Motion", 1.0f) > 0.001f;
    in.motionSens = ParamValueOr("Motion_Sens", 0.6f);
    in.motionDecay = ParamValueOr("Motion_Decay", 0.92f);
    in.inertia = ParamValueOr("Inertia", 1.0f);
}

void FXBase::ChooseRenderSize(FrameInput& in) const {
    const int w = in.hostViewport[2], h = in.hostViewport[3];
    in.scale = RenderScaleFor(ParamValueOr("Render_Scale", 0.0f), w, h);
    in.renderWidth = RenderExtent(w, in.scale);
    in.renderHeight = RenderExtent(h, in.scale);
    in.bigOutput = genericInertia && static_cast<double>(in.renderWidth) * in.renderHeight > kBigOutputPixels;
}

// ---------------------------------------------------------------- [SECTION] Stabilisation stage

GLuint FXBase::RunStabilisation(const FrameInput& in) {
    const StabilisationMode mode = DecideStabilisation(in);
    if (mode == StabilisationMode::Off) return in.input->Handle;
    if (!EnsureStabilisationTargets(in)) return in.input->Handle;
    const bool runReveal = mode == StabilisationMode::StabiliseWithReveal && EnsureRevealResources();

    RunInputStabiliserPass(in);
    if (runReveal) RunRevealPass(in);
    return stabilisation.stabilisedInputPair.Newest().texture;
}

// Stabilise a person's key edge while "Edge_Smooth" is on; with motion reveal on the stage
// always runs, with the reveal pass. A stage that starts after a frame without it, and a
// reveal that starts after a frame without the request, warm up again.
FXBase::StabilisationMode FXBase::DecideStabilisation(const FrameInput& in) {
    StabilisationStage& stage = stabilisation;
    const bool smoothPerson = in.person && in.edgeSmooth > kNoEdgeSmoothing;
    if (!smoothPerson && !in.motionOn) {
        stage.active = false;
        stage.revealRequested = false;
        return StabilisationMode::Off;
    }
    if (!stage.active) {
        stage.stabilisedInputPair.Restart();
        stage.revealPair.Restart();
    }
    if (in.motionOn && !stage.revealRequested) stage.revealPair.Restart();
    stage.active = true;
    stage.revealRequested = in.motionOn;
    return in.motionOn ? StabilisationMode::StabiliseWithReveal : StabilisationMode::Stabilise;
}

// The stabilisation size is the input's hardware size, limited to the render size while the
// main pass renders scaled. A new size re-creates the stabilised input pair and drops the
// reveal pair (made again at the new size when next needed). False when the pair cannot be
// made: the frame then works from the host input.
bool FXBase::EnsureStabilisationTargets(const FrameInput& in) {
    StabilisationStage& stage = stabilisation;
    int width = static_cast<int>(std::max(1u, in.input->HardwareWidth));
    int height = static_cast<int>(std::max(1u, in.input->HardwareHeight));
    if (in.scale < kFullScaleLimit) {
        width = std::min(width, in.renderWidth);
        height = std::min(height, in.renderHeight);
    }
    if (width == stage.width && height == stage.height && stage.stabilisedInputPair.BothExist()) return true;

    stage.revealPair.Release();
    stage.width = width;
    stage.height = height;
    stage.stabilisedInputPair.Restart();
    stage.revealPair.Restart();
    if (!vyrfx::CreateRenderTarget(stage.stabilisedInputPair.halves[0], width, height, GL_RGBA8) ||
        !vyrfx::CreateRenderTarget(stage.stabilisedInputPair.halves[1], width, height, GL_RGBA8)) {
        stage.stabilisedInputPair.Release();
        return false;
    }
    return true;
}

// The reveal program (compiled once, when first needed) and the reveal pair at the
// stabilisation size. True when the reveal pass can run.
bool FXBase::EnsureRevealResources() {
    StabilisationStage& stage = stabilisation;
    CompileOnce(stage.revealProgram, stage.revealProgramFailed, vyrfx::kRevealFragmentShader);
    if (stage.revealProgram.IsReady() && !stage.revealPair.BothExist()) {
        stage.revealPair.Restart();
        if (!vyrfx::CreateRenderTarget(stage.revealPair.halves[0], stage.width, stage.height, GL_RGBA8) ||
            !vyrfx::CreateRenderTarget(stage.revealPair.halves[1], stage.width, stage.height, GL_RGBA8))
            stage.revealPair.Release();
    }
    return stage.revealProgram.IsReady() && stage.revealPair.BothExist();
}

void FXBase::RunInputStabiliserPass(const FrameInput& in) {
    StabilisationStage& stage = stabilisation;
    vyrfx::PingPongPair& pair = stage.stabilisedInputPair;
    {
        vyrfx::PassScope pass(stage.inputStabiliserProgram, pair.Older(), stage.width, stage.height);
        pass.Texture("inputTexture", in.input->Handle);
        pass.Texture("prevTex", pair.Newest().texture);
        SetUniforms(pass.Program(), vyrfx::kInputStabiliserUniformTable,
                    vyrfx::InputStabiliserUniformsFor(in.maxUV, in.edgeSmooth, frameClock.frameInterval, pair.warmUp));
        pass.Draw(quad);
    }
    pair.Flip();
    pair.CountRun();
}

// Runs after the input stabiliser: compares the stabilised input just written with the
// previous frame's.
void FXBase::RunRevealPass(const FrameInput& in) {
    StabilisationStage& stage = stabilisation;
    {
        vyrfx::PassScope pass(stage.revealProgram, stage.revealPair.Older(), stage.width, stage.height);
        pass.Texture("curTex", stage.stabilisedInputPair.Newest().texture);
        pass.Texture("prevTex", stage.stabilisedInputPair.Older().texture);
        pass.Texture("histTex", stage.revealPair.Newest().texture);
        SetUniforms(pass.Program(), vyrfx::kRevealUniformTable,
                    vyrfx::RevealUniformsFor(stage.width, stage.height, in.motionSens, in.motionDecay,
                                             frameClock.frameInterval, stage.revealPair.warmUp,
                                             stage.stabilisedInputPair.warmUp));
        pass.Draw(quad);
    }
    stage.revealPair.Flip();
    stage.revealPair.CountRun();
}

// ---------------------------------------------------------------- [SECTION] Field passes

void FXBase::RunFieldPasses(const FrameInput& in) {
    RunMaskPasses(in);
    if (motionAnalysis) RunMotionPass(in);
    UpdateFrameInterval();
    RunPhysicsPass(in);
    if (in.bigOutput && in.inertia > 0.0f && fields.inertiaTarget.Exists()) RunInertiaPass(in);
}

// The mask from the working input, its two separable blurs (there and back through the
// scratch target), then the mask stabiliser into the mask field pair.
void FXBase::RunMaskPasses(const FrameInput& in) {
    FieldStage& f = fields;
    {
        vyrfx::PassScope pass(f.maskProgram, f.maskTarget, f.width, f.height);
        pass.Texture("inputTexture", in.workingInput);
        SetUniforms(pass.Program(), vyrfx::kMaskUniformTable,
                    vyrfx::MaskUniformsFor(in.maxUV, f.height, in.maskMode, in.lumaKey));
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(f.blurProgram, f.blurScratchTarget, f.width, f.height);
        pass.Texture("src", f.maskTarget.texture);
        SetUniforms(pass.Program(), vyrfx::kBlurUniformTable, vyrfx::HorizontalBlurUniforms());
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(f.blurProgram, f.maskTarget, f.width, f.height);
        pass.Texture("src", f.blurScratchTarget.texture);
        SetUniforms(pass.Program(), vyrfx::kBlurUniformTable, vyrfx::VerticalBlurUniforms(f.height));
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(f.maskStabiliserProgram, f.maskFieldPair.Older(), f.width, f.height);
        pass.Texture("curTex", f.maskTarget.texture);
        pass.Texture("prevTex", f.maskFieldPair.Newest().texture);
        SetUniforms(pass.Program(), vyrfx::kMaskStabiliserUniformTable,
                    vyrfx::MaskStabiliserUniformsFor(in.edgeSmooth, frameClock.frameInterval, f.maskFieldPair.warmUp));
        pass.Draw(quad);
    }
    f.maskFieldPair.Flip();
    f.maskFieldPair.CountRun();
}

void FXBase::RunMotionPass(const FrameInput& in) {
    FieldStage& f = fields;
    {
        vyrfx::PassScope pass(f.motionProgram, f.motionFieldPair.Older(), f.width, f.height);
        pass.Texture("inputTexture", in.workingInput);
        pass.Texture("prevTex", f.motionFieldPair.Newest().texture);
        SetUniforms(pass.Program(), vyrfx::kMotionUniformTable,
                    vyrfx::MotionUniformsFor(in.maxUV, f.height, in.motionSens, in.motionDecay,
                                             frameClock.frameInterval, f.motionFieldPair.warmUp));
        pass.Draw(quad);
    }
    f.motionFieldPair.Flip();
    f.motionFieldPair.CountRun();
}

// Between the motion pass and the physics passes: the passes before use the previous
// frame's interval, the physics passes and the debris stage this one.
void FXBase::UpdateFrameInterval() {
    const double hostTime = GetHostTime();
    frameClock.frameInterval = FrameIntervalFor(frameClock.previousHostTime, hostTime);
    frameClock.previousHostTime = hostTime;
}

// The signal pre-pass works out the flow window's per-texel terms once; then one pass writes
// the spring pair and the physics field (two outputs) from the same inputs.
void FXBase::RunPhysicsPass(const FrameInput& in) {
    FieldStage& f = fields;
    {
        const vyrfx::RenderTarget& signal = f.physicsSignalTarget;
        vyrfx::PassScope pass(f.physicsSignalProgram, signal, signal.width, signal.height);
        pass.Texture("fieldTex", f.maskFieldPair.Newest().texture);
        pass.Texture("physVTex", f.springPair.Newest().texture);
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(f.physicsProgram, f.physicsOutputs[1 - f.physicsFieldPair.index], f.width, f.height);
        pass.Texture("fieldTex", f.maskFieldPair.Newest().texture);
        pass.Texture("physTex", f.physicsFieldPair.Newest().texture);
        pass.Texture("physVTex", f.springPair.Newest().texture);
        pass.Texture("signalTex", f.physicsSignalTarget.texture);
        SetUniforms(pass.Program(), vyrfx::kPhysicsUniformTable,
                    vyrfx::PhysicsUniformsFor(f.height, frameClock.frameInterval, f.physicsFieldPair.warmUp,
                                              in.inertia));
        pass.Draw(quad);
    }
    // The spring pair moves in step with the physics pair (one shared index).
    f.physicsFieldPair.Flip();
    f.springPair.Flip();
    f.physicsFieldPair.CountRun();
}

void FXBase::RunInertiaPass(const FrameInput& in) {
    FieldStage& f = fields;
    vyrfx::PassScope pass(f.inertiaProgram, f.inertiaTarget, f.width, f.height);
    pass.Texture("physTex", f.physicsFieldPair.Newest().texture);
    pass.Program().Set("aspYX", vyrfx::InertiaAspectFor(in.hostViewport[2], in.hostViewport[3]));
    pass.Draw(quad);
}

// ---------------------------------------------------------------- [SECTION] Main pass and output

// First match: the debris target when the debris stage runs; the scaled target when the main
// pass renders scaled (and the blit program and the target could be had); else the host
// framebuffer.
FXBase::MainTarget FXBase::ChooseMainTarget(const FrameInput& in) {
    const float debrisAmount = ParamValueOr("Debris", 0.0f);
    const float materialValue = ParamValueOr("Material", 0.0f);
    const long material = std::isfinite(materialValue) ? std::lround(materialValue) : 0;

    MainTarget target;
    if (material != 0 && debrisAmount > 0.001f &&
        debris.Prepare(in.renderWidth, in.renderHeight, vyrfx::DebrisPresetFor(materialValue, autoMaterial).mShape)) {
        target.offscreen = debris.Target();
        target.debrisStage = true;
    } else if (in.scale < kFullScaleLimit) {
        CompileOnce(output.blitProgram, output.blitProgramFailed, vyrfx::kBlitFragmentShader);
        if (output.blitProgram.IsReady() &&
            vyrfx::AcquireSharedTarget(output.scaledTarget, in.renderWidth, in.renderHeight)) {
            output.scaledWidth = in.renderWidth;
            output.scaledHeight = in.renderHeight;
            target.offscreen = output.scaledTarget.Target();
            target.scaled = true;
        } else {
            output.scaledWidth = output.scaledHeight = 0;
        }
    }
    return target;
}

void FXBase::DrawMainPass(const FrameInput& in, const MainTarget& target) {
    // For an off-screen target: bind it, render-size viewport, cleared; otherwise the host's
    // framebuffer and viewport stay as they are.
    std::optional<ffglex::ScopedFBOBinding> framebuffer;
    std::optional<ffglex::ScopedViewport> viewport;
    if (target.offscreen) {
        framebuffer.emplace(target.offscreen->framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
        viewport.emplace(0, 0, in.renderWidth, in.renderHeight);
        GLfloat previousClear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
    }

    shader.Use();
    vyrfx::ScopedTextureUnits units;
    SetMainUniforms(in, target.offscreen != nullptr, units);
    applyEffectUniforms();
    quad.Draw();
    afterMainPass();
}

// The framework's samplers and uniforms of the main program, in a fixed order; the bar clock
// advances here, once per frame.
void FXBase::SetMainUniforms(const FrameInput& in, bool offscreen, vyrfx::ScopedTextureUnits& units) {
    units.Bind(kUnitInput, in.workingInput);
    shader.Set("inputTexture", static_cast<int>(kUnitInput));
    shader.Set("maxUV", in.maxUV.x, in.maxUV.y);
    const vyrfx::UniformVec2 fieldTexel = vyrfx::FieldTexelFor(fields.height);
    shader.Set("fieldTexel", fieldTexel.x, fieldTexel.y);
    if (offscreen) shader.Set("resolution", static_cast<float>(in.renderWidth), static_cast<float>(in.renderHeight));
    // Otherwise the value the quick-start layer set from the viewport it was given.
    mainResolution[0] = offscreen ? static_cast<float>(in.renderWidth) : static_cast<float>(GetViewport().width);
    mainResolution[1] = offscreen ? static_cast<float>(in.renderHeight) : static_cast<float>(GetViewport().height);
    units.Bind(kUnitMaskField, fields.maskFieldPair.Newest().texture);
    shader.Set("maskField", static_cast<int>(kUnitMaskField));
    shader.Set("beatClock", AdvanceBarClock());

    if (motionAnalysis) {
        units.Bind(kUnitMotionField, fields.motionFieldPair.Newest().texture);
        shader.Set("motionField", static_cast<int>(kUnitMotionField));
    }
    units.Bind(kUnitPhysField, fields.physicsFieldPair.Newest().texture);
    shader.Set("physField", static_cast<int>(kUnitPhysField));
    if (genericInertia && in.bigOutput) {
        units.Bind(kUnitInertiaField, fields.inertiaTarget.texture);
        shader.Set("inertiaField", static_cast<int>(kUnitInertiaField));
    }
    if (genericInertia) shader.Set("fxInertiaPre", in.bigOutput ? 1.0f : 0.0f);
    if (motionReveal && stabilisation.revealPair.BothExist()) {
        units.Bind(kUnitRevealField, stabilisation.revealPair.Newest().texture);
        shader.Set("revealField", static_cast<int>(kUnitRevealField));
    }
}

// Bars since construction plus the fraction of the current one: a drop of the host's bar
// phase by more than half a bar counts as a new bar.
float FXBase::AdvanceBarClock() {
    const float phase = GetBarPhase();
    if (phase < frameClock.previousBarPhase - 0.5f) frameClock.barCounter += 1.0f;
    frameClock.previousBarPhase = phase;
    return frameClock.barCounter + phase;
}

// Stretches the scaled render over the host viewport with the texture's linear filtering.
void FXBase::RunBlit(const FrameInput& in, const vyrfx::RenderTarget& scaled) {
    ffglex::ScopedViewport viewport(in.hostViewport[0], in.hostViewport[1], in.hostViewport[2], in.hostViewport[3]);
    ffglex::ScopedShaderBinding program(output.blitProgram.GetGLID());
    vyrfx::ScopedTextureUnits units;
    units.Bind(0, scaled.texture);
    output.blitProgram.Set("src", 0);
    quad.Draw();
}

// The main pass drew into the debris target; the debris stage composites it with the pieces
// into the host framebuffer.
void FXBase::HandOverToDebris(const FrameInput& in) {
    vyrfx::DebrisStageInput stage;
    std::copy(in.hostViewport, in.hostViewport + 4, stage.hostViewport);
    stage.maskField = fields.maskFieldPair.Newest().texture;
    stage.physicsField = fields.physicsFieldPair.Newest().texture;
    stage.motionField = motionAnalysis ? fields.motionFieldPair.Newest().texture : 0;
    stage.dt = frameClock.frameInterval;
    stage.autoMaterial = autoMaterial;
    stage.settings =
        vyrfx::ReadDebrisSettings([this](const char* name, float fallback) { return ParamValueOr(name, fallback); });
    debris.RunStage(stage, quad);
}
