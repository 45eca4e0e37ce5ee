// FXBase's frame: the render-scale rule, the field-target check, the stabilisation stage, the
// analysis-field passes, the main pass with its target choice and uniforms, and the blit.
//
// [SECTION] Frame rules (render scale, render size, frame interval)
// [SECTION] Resources (InitResources, ReleaseResources, field targets)
// [SECTION] The frame
// [SECTION] Stabilisation stage
// [SECTION] Field passes
// [SECTION] Main pass and output
#include <algorithm>
#include <cmath>
#include <optional>

#include "ffglex/ScopedBindings.h"
#include "framework/FXBase.h"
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

// Texture units of the main program's framework samplers.
constexpr GLuint kUnitInput = 0;
constexpr GLuint kUnitMaskField = 1;
constexpr GLuint kUnitMotionField = 3;
constexpr GLuint kUnitPhysField = 5;
constexpr GLuint kUnitRevealField = 6;
constexpr GLuint kUnitInertiaField = 15;

}  // namespace

struct FXBase::FrameInput {
    const FFGLTextureStruct* input = nullptr;
    float maxU = 1.0f;
    float maxV = 1.0f;
    GLint hostViewport[4] = {0, 0, 0, 0};
    double scale = 1.0;
    int renderWidth = kMinRenderExtent;
    int renderHeight = kMinRenderExtent;
    bool bigOutput = false;
    GLuint workingInput = 0;
    float maskMode = 0.0f;
    float lumaKey = 0.12f;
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
    if (!maskProgram.Compile(vertex, "", kMaskFragmentShader)) return FF_FAIL;
    if (!blurProgram.Compile(vertex, "", kBlurFragmentShader)) return FF_FAIL;
    if (motionAnalysis && !motionProgram.Compile(vertex, "", kMotionFragmentShader)) return FF_FAIL;
    if (!physicsProgram.Compile(vertex, "", kPhysicsFragmentShader)) return FF_FAIL;
    if (!inputStabiliserProgram.Compile(vertex, "", kInputStabiliserFragmentShader)) return FF_FAIL;
    if (!maskStabiliserProgram.Compile(vertex, "", kMaskStabiliserFragmentShader)) return FF_FAIL;
    if (genericInertia && !inertiaProgram.Compile(vertex, "", kInertiaFragmentShader)) return FF_FAIL;
    return FF_SUCCESS;
}

void FXBase::ReleaseFieldTargets() {
    vyrfx::ReleaseRenderTarget(maskTarget);
    vyrfx::ReleaseRenderTarget(blurScratchTarget);
    maskFieldPair.Release();
    motionFieldPair.Release();
    physicsFieldPair.Release();
    springPair.Release();
    vyrfx::ReleaseRenderTarget(inertiaTarget);
}

void FXBase::ReleaseResources() {
    for (host::ShaderProgram* program : {&maskProgram, &blurProgram, &motionProgram, &physicsProgram, &inertiaProgram,
                                         &inputStabiliserProgram, &maskStabiliserProgram, &revealProgram, &blitProgram})
        program->Release();
    ReleaseFieldTargets();
    stabilisedInputPair.Release();
    revealPair.Release();
    vyrfx::ReleaseSharedTarget(scaledTarget);
    debris.Release();
    performance.ReleaseQueries();

    fieldWidth = fieldHeight = 0;
    stabilisationWidth = stabilisationHeight = 0;
    scaledWidth = scaledHeight = 0;
    stabilisationActive = false;
    revealRequested = false;
    revealProgramFailed = false;
    blitProgramFailed = false;
}

bool FXBase::EnsureFieldTargets(const vyrfx::FieldSize& size) {
    if (size.width == fieldWidth && size.height == fieldHeight && maskTarget.Exists() && blurScratchTarget.Exists())
        return true;

    const int w = size.width, h = size.height;
    if (!vyrfx::CreateRenderTarget(maskTarget, w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(blurScratchTarget, w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(maskFieldPair.halves[0], w, h, GL_RGBA16F)) return false;
    if (!vyrfx::CreateRenderTarget(maskFieldPair.halves[1], w, h, GL_RGBA16F)) return false;
    fieldWidth = w;
    fieldHeight = h;
    maskFieldPair.Restart();

    if (motionAnalysis) {
        for (vyrfx::RenderTarget& half : motionFieldPair.halves) {
            if (!vyrfx::CreateRenderTarget(half, w, h, GL_RGBA16F)) return false;
            vyrfx::ClearRenderTarget(half);
        }
        motionFieldPair.Restart();
    }
    for (int half = 0; half < 2; ++half) {
        if (!vyrfx::CreateRenderTarget(physicsFieldPair.halves[half], w, h, GL_RGBA16F)) return false;
        if (!vyrfx::CreateRenderTarget(springPair.halves[half], w, h, GL_RGBA16F)) return false;
        if (half == 0 && genericInertia && !vyrfx::CreateRenderTarget(inertiaTarget, w, h, GL_RGBA16F)) return false;
        vyrfx::ClearRenderTarget(physicsFieldPair.halves[half]);
        vyrfx::ClearRenderTarget(springPair.halves[half]);
    }
    physicsFieldPair.Restart();
    previousHostTime = -1.0;
    return true;
}

// ---------------------------------------------------------------- [SECTION] The frame

FFUInt32 FXBase::RenderFrame(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) return FF_FAIL;

    FrameInput in;
    in.input = frame->inputTextures[0];
    InputMaxUV(*in.input, in.maxU, in.maxV);

    // A field target that cannot be made fails the frame. Where only the later targets
    // failed, the next frame builds them all again.
    if (!EnsureFieldTargets(vyrfx::FieldSizeFor(currentViewport.width, currentViewport.height))) {
        fieldWidth = fieldHeight = 0;
        return FF_FAIL;
    }

    const auto scope = FindParam("Scope");
    in.maskMode = vyrfx::MaskModeFor(ParamValueOr("Mask_Source", 0.0f),
                                     scope ? std::optional<float>(scope->GetValue()) : std::nullopt);
    in.lumaKey = ParamValueOr("Luma_Key", 0.12f);

    glGetIntegerv(GL_VIEWPORT, in.hostViewport);
    const int w = in.hostViewport[2], h = in.hostViewport[3];
    performance.BeginFrame();
    in.scale = RenderScaleFor(ParamValueOr("Render_Scale", 0.0f), w, h);
    in.renderWidth = RenderExtent(w, in.scale);
    in.renderHeight = RenderExtent(h, in.scale);
    in.bigOutput = genericInertia && static_cast<double>(in.renderWidth) * in.renderHeight > kBigOutputPixels;

    performance.MarkStage(vyrfx::FrameStage::Stab);
    in.workingInput = RunStabilisation(*in.input, in.scale, in.renderWidth, in.renderHeight);

    performance.MarkStage(vyrfx::FrameStage::Fields);
    RunFieldPasses(in);
    analyseFrame();

    performance.MarkStage(vyrfx::FrameStage::Hist);
    performance.MarkStage(vyrfx::FrameStage::Pre);
    performance.MarkStage(vyrfx::FrameStage::State);
    RunMainPass(in);

    performance.ReportPassTimes();
    performance.EndFrame(w, h, in.scale);
    return FF_SUCCESS;
}

// ---------------------------------------------------------------- [SECTION] Stabilisation stage

GLuint FXBase::RunStabilisation(const FFGLTextureStruct& input, double renderScale, int renderWidth,
                                int renderHeight) {
    const float edgeSmooth = ParamValueOr("Edge_Smooth", 0.8f);
    const bool motionOn = motionReveal && ParamValueOr("Motion_Mode", 0.0f) > 0.5f && ParamValueOr("Motion", 1.0f) > 0.001f;
    const auto scope = FindParam("Scope");
    const bool person = !scope || scope->GetValue() >= 0.5f;

    bool withReveal = false;
    if (person && edgeSmooth > 0.001f && !motionOn) {
        if (!stabilisationActive) {
            stabilisedInputPair.Restart();
            revealPair.Restart();
        }
        stabilisationActive = true;
        revealRequested = false;
    } else if (motionOn) {
        if (!stabilisationActive) {
            stabilisedInputPair.Restart();
            revealPair.Restart();
        }
        if (!revealRequested) revealPair.Restart();
        stabilisationActive = true;
        revealRequested = true;
        withReveal = true;
    } else {
        stabilisationActive = false;
        revealRequested = false;
        return input.Handle;
    }

    int width = static_cast<int>(std::max(1u, input.HardwareWidth));
    int height = static_cast<int>(std::max(1u, input.HardwareHeight));
    if (renderScale < kFullScaleLimit) {
        width = std::min(width, renderWidth);
        height = std::min(height, renderHeight);
    }
    if (width != stabilisationWidth || height != stabilisationHeight || !stabilisedInputPair.BothExist()) {
        revealPair.Release();
        stabilisationWidth = width;
        stabilisationHeight = height;
        stabilisedInputPair.Restart();
        revealPair.Restart();
        if (!vyrfx::CreateRenderTarget(stabilisedInputPair.halves[0], width, height, GL_RGBA8) ||
            !vyrfx::CreateRenderTarget(stabilisedInputPair.halves[1], width, height, GL_RGBA8)) {
            stabilisedInputPair.Release();
            return input.Handle;
        }
    }

    bool runReveal = false;
    if (withReveal) {
        if (!revealProgram.IsReady() && !revealProgramFailed &&
            !revealProgram.Compile(vyrfx::kFieldVertexShader, "", vyrfx::kRevealFragmentShader))
            revealProgramFailed = true;
        if (revealProgram.IsReady() && !revealPair.BothExist()) {
            revealPair.Restart();
            if (!vyrfx::CreateRenderTarget(revealPair.halves[0], width, height, GL_RGBA8) ||
                !vyrfx::CreateRenderTarget(revealPair.halves[1], width, height, GL_RGBA8))
                revealPair.Release();
        }
        runReveal = revealProgram.IsReady() && revealPair.BothExist();
    }

    {
        vyrfx::PassScope pass(inputStabiliserProgram, stabilisedInputPair.Older(), width, height);
        pass.Texture("inputTexture", input.Handle);
        pass.Texture("prevTex", stabilisedInputPair.Newest().texture);
        inputStabiliserProgram.Set("amin", vyrfx::InputStabiliserFollowRate(edgeSmooth, frameInterval));
        inputStabiliserProgram.Set("warm", stabilisedInputPair.Warm());
        pass.Draw(quad);
    }
    stabilisedInputPair.Flip();
    stabilisedInputPair.CountRun();

    if (runReveal) {
        vyrfx::PassScope pass(revealProgram, revealPair.Older(), width, height);
        pass.Texture("curTex", stabilisedInputPair.Newest().texture);
        pass.Texture("prevTex", stabilisedInputPair.Older().texture);
        pass.Texture("histTex", revealPair.Newest().texture);
        revealProgram.Set("texel", 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
        revealProgram.Set("thr", vyrfx::RevealChangeThreshold(ParamValueOr("Motion_Sens", 0.6f)));
        revealProgram.Set("decay", vyrfx::HistoryDecayPerFrame(ParamValueOr("Motion_Decay", 0.92f), frameInterval));
        revealProgram.Set("warm", revealPair.warmUp < 1 && stabilisedInputPair.warmUp < 1 ? 1.0f : 0.0f);
        pass.Draw(quad);
    }
    if (runReveal) {
        revealPair.Flip();
        revealPair.CountRun();
    }
    return stabilisedInputPair.Newest().texture;
}

// ---------------------------------------------------------------- [SECTION] Field passes

void FXBase::RunFieldPasses(const FrameInput& in) {
    const int w = fieldWidth, h = fieldHeight;
    const vyrfx::UniformVec2 texel = vyrfx::FieldTexelFor(h);
    const float texelX = texel.x, texelY = texel.y;

    {
        vyrfx::PassScope pass(maskProgram, maskTarget, w, h);
        pass.Texture("inputTexture", in.workingInput);
        maskProgram.Set("maxUV", in.maxU, in.maxV);
        maskProgram.Set("fieldTexel", texelX, texelY);
        maskProgram.Set("maskMode", in.maskMode);
        maskProgram.Set("lumaKey", in.lumaKey);
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(blurProgram, blurScratchTarget, w, h);
        pass.Texture("src", maskTarget.texture);
        blurProgram.Set("dir", texelX, 0.0f);
        blurProgram.Set("passIndex", 0.0f);
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(blurProgram, maskTarget, w, h);
        pass.Texture("src", blurScratchTarget.texture);
        blurProgram.Set("dir", 0.0f, texelY);
        blurProgram.Set("passIndex", 1.0f);
        pass.Draw(quad);
    }
    {
        vyrfx::PassScope pass(maskStabiliserProgram, maskFieldPair.Older(), w, h);
        pass.Texture("curTex", maskTarget.texture);
        pass.Texture("prevTex", maskFieldPair.Newest().texture);
        maskStabiliserProgram.Set("amin", vyrfx::MaskStabiliserFollowRate(ParamValueOr("Edge_Smooth", 0.8f), frameInterval));
        maskStabiliserProgram.Set("warm", maskFieldPair.Warm());
        pass.Draw(quad);
    }
    maskFieldPair.Flip();
    maskFieldPair.CountRun();

    if (motionAnalysis) {
        {
            vyrfx::PassScope pass(motionProgram, motionFieldPair.Older(), w, h);
            pass.Texture("inputTexture", in.workingInput);
            pass.Texture("prevTex", motionFieldPair.Newest().texture);
            motionProgram.Set("maxUV", in.maxU, in.maxV);
            motionProgram.Set("fieldTexel", texelX, texelY);
            motionProgram.Set("sens", ParamValueOr("Motion_Sens", 0.6f));
            motionProgram.Set("decay", vyrfx::HistoryDecayPerFrame(ParamValueOr("Motion_Decay", 0.92f), frameInterval));
            motionProgram.Set("warm", motionFieldPair.Warm());
            pass.Draw(quad);
        }
        motionFieldPair.Flip();
        motionFieldPair.CountRun();
    }

    const double hostTime = GetHostTime();
    frameInterval = FrameIntervalFor(previousHostTime, hostTime);
    previousHostTime = hostTime;

    const float inertia = ParamValueOr("Inertia", 1.0f);
    for (int stage = 0; stage < 2; ++stage) {
        vyrfx::RenderTarget& target = stage == 0 ? springPair.Older() : physicsFieldPair.Older();
        vyrfx::PassScope pass(physicsProgram, target, w, h);
        pass.Texture("fieldTex", maskFieldPair.Newest().texture);
        pass.Texture("physTex", physicsFieldPair.Newest().texture);
        pass.Texture("physVTex", springPair.Newest().texture);
        physicsProgram.Set("fieldTexel", texelX, texelY);
        physicsProgram.Set("dt", frameInterval);
        physicsProgram.Set("warm", physicsFieldPair.Warm());
        physicsProgram.Set("inertia", inertia);
        physicsProgram.Set("stage", static_cast<float>(stage));
        pass.Draw(quad);
    }
    // The spring pair moves in step with the physics pair (one shared index).
    physicsFieldPair.Flip();
    springPair.Flip();
    physicsFieldPair.CountRun();

    if (in.bigOutput && inertia > 0.0f && inertiaTarget.Exists()) {
        vyrfx::PassScope pass(inertiaProgram, inertiaTarget, w, h);
        pass.Texture("physTex", physicsFieldPair.Newest().texture);
        inertiaProgram.Set("aspYX", vyrfx::InertiaAspectFor(in.hostViewport[2], in.hostViewport[3]));
        pass.Draw(quad);
    }
}

// ---------------------------------------------------------------- [SECTION] Main pass and output

void FXBase::RunMainPass(const FrameInput& in) {
    performance.MarkStage(vyrfx::FrameStage::Main);
    const float debrisAmount = ParamValueOr("Debris", 0.0f);
    const float materialValue = ParamValueOr("Material", 0.0f);
    const long material = std::isfinite(materialValue) ? std::lround(materialValue) : 0;

    const vyrfx::RenderTarget* offscreen = nullptr;
    bool scaled = false;
    bool debrisStage = false;
    if (material != 0 && debrisAmount > 0.001f && debris.Prepare(in.renderWidth, in.renderHeight)) {
        offscreen = debris.Target();
        debrisStage = true;
    } else if (in.scale < kFullScaleLimit) {
        if (!blitProgram.IsReady() && !blitProgramFailed &&
            !blitProgram.Compile(vyrfx::kFieldVertexShader, "", vyrfx::kBlitFragmentShader))
            blitProgramFailed = true;
        if (blitProgram.IsReady() && vyrfx::AcquireSharedTarget(scaledTarget, in.renderWidth, in.renderHeight)) {
            scaledWidth = in.renderWidth;
            scaledHeight = in.renderHeight;
            offscreen = scaledTarget.Target();
            scaled = true;
        } else {
            scaledWidth = scaledHeight = 0;
        }
    }

    {
        // For an off-screen target: bind it, render-size viewport, cleared; otherwise the
        // host's framebuffer and viewport stay as they are.
        std::optional<ffglex::ScopedFBOBinding> framebuffer;
        std::optional<ffglex::ScopedViewport> viewport;
        if (offscreen) {
            framebuffer.emplace(offscreen->framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
            viewport.emplace(0, 0, in.renderWidth, in.renderHeight);
            GLfloat previousClear[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
        }

        shader.Use();
        vyrfx::ScopedTextureUnits units;
        units.Bind(kUnitInput, in.workingInput);
        shader.Set("inputTexture", static_cast<int>(kUnitInput));
        shader.Set("maxUV", in.maxU, in.maxV);
        const vyrfx::UniformVec2 fieldTexel = vyrfx::FieldTexelFor(fieldHeight);
        shader.Set("fieldTexel", fieldTexel.x, fieldTexel.y);
        if (offscreen)
            shader.Set("resolution", static_cast<float>(in.renderWidth), static_cast<float>(in.renderHeight));
        units.Bind(kUnitMaskField, maskFieldPair.Newest().texture);
        shader.Set("maskField", static_cast<int>(kUnitMaskField));

        const float phase = GetBarPhase();
        if (phase < previousBarPhase - 0.5f) barCounter += 1.0f;
        previousBarPhase = phase;
        shader.Set("beatClock", barCounter + phase);

        if (motionAnalysis) {
            units.Bind(kUnitMotionField, motionFieldPair.Newest().texture);
            shader.Set("motionField", static_cast<int>(kUnitMotionField));
        }
        units.Bind(kUnitPhysField, physicsFieldPair.Newest().texture);
        shader.Set("physField", static_cast<int>(kUnitPhysField));
        if (genericInertia && in.bigOutput) {
            units.Bind(kUnitInertiaField, inertiaTarget.texture);
            shader.Set("inertiaField", static_cast<int>(kUnitInertiaField));
        }
        if (genericInertia) shader.Set("fxInertiaPre", in.bigOutput ? 1.0f : 0.0f);
        if (motionReveal && revealPair.BothExist()) {
            units.Bind(kUnitRevealField, revealPair.Newest().texture);
            shader.Set("revealField", static_cast<int>(kUnitRevealField));
        }

        applyEffectUniforms();
        quad.Draw();
        afterMainPass();
    }

    performance.MarkStage(vyrfx::FrameStage::Blit);
    if (scaled) {
        ffglex::ScopedViewport viewport(in.hostViewport[0], in.hostViewport[1], in.hostViewport[2],
                                        in.hostViewport[3]);
        ffglex::ScopedShaderBinding program(blitProgram.GetGLID());
        vyrfx::ScopedTextureUnits units;
        units.Bind(0, offscreen->texture);
        blitProgram.Set("src", 0);
        quad.Draw();
    }
    performance.MarkStage(vyrfx::FrameStage::Debris);
    if (debrisStage) {
        vyrfx::DebrisStageInput stage;
        std::copy(in.hostViewport, in.hostViewport + 4, stage.hostViewport);
        stage.maskField = maskFieldPair.Newest().texture;
        stage.physicsField = physicsFieldPair.Newest().texture;
        stage.motionField = motionAnalysis ? motionFieldPair.Newest().texture : 0;
        stage.dt = frameInterval;
        stage.autoMaterial = autoMaterial;
        stage.settings = vyrfx::ReadDebrisSettings(
            [this](const char* name, float fallback) { return ParamValueOr(name, fallback); });
        debris.RunStage(stage, quad);
    }
}
