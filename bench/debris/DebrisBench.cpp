// Times, in one run, the crowd effect at 1280x720 and 1920x1080 with debris on ("Digital",
// "Debris" 1.0, all 96 pieces alive) and off ("Material" "None"), and the composite pass alone
// (with the bin pass before it): the debris stage drawn over the full viewport minus the same
// stage drawn into a 1x1 viewport (the simulation and capture cost the same either way; the
// bins are re-made for each of the two sizes). Every measurement ends in glFinish.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/Qelt_Tessivaline.h"
#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "host/GlEntryPoints.h"

namespace {

// Frames measured per mode; the median is reported.
constexpr int kMeasuredFrames = 7;
// Each warm-up round renders one frame with debris and one without, so three rounds make six
// unrecorded frames.
constexpr int kWarmUpFrames = 3;
constexpr float kMaterialNone = 0.0f;
constexpr float kMaterialDigital = 11.0f;

using Clock = std::chrono::steady_clock;

// Looks through all parameters for the name, so callers need no indices. A name that matches
// nothing changes nothing and gives no message.
void SetParam(Qelt_Tessivaline& effect, const char* name, float value) {
    for (unsigned i = 0; i < effect.GetNumParams(); ++i)
        if (effect.GetParamDescription(i)->name == name) effect.SetFloatParameter(i, value);
}

// All 96 pieces alive, spread over the picture, mid-life, drifting.
void MakeAllPiecesAlive(const vyrfx::DebrisSystem& debris) {
    // One row per state texture, four floats per piece, all zero at first; components not set
    // below stay zero. The loop writes rows 0 to 2, so there must be at least three states.
    float texels[vyrfx::kDebrisStateCount][vyrfx::kDebrisPieceCount * 4] = {};
    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
        float* s0 = &texels[0][i * 4];
        float* s1 = &texels[1][i * 4];
        float* s2 = &texels[2][i * 4];
        // Cell centres of a grid of 12 columns and 8 rows, in 0 to 1 across the picture. Piece 13
        // is in column 1, row 1, at (1.5 / 12, 1.5 / 8) = (0.125, 0.1875).
        s0[0] = (i % 12 + 0.5f) / 12.0f;
        s0[1] = (i / 12 + 0.5f) / 8.0f;
        s0[2] = 0.2f;
        s0[3] = -0.1f;
        s1[0] = 0.7f;
        s1[1] = 3.0f;
        s2[0] = 0.02f;
        s2[1] = static_cast<float>(i);
        s2[3] = 1.0f;
    }
    // Overwrites the newest texture of each state as a strip one texel high. glTexSubImage2D needs
    // storage that is already allocated, so the state textures must exist before this is called.
    for (int k = 0; k < vyrfx::kDebrisStateCount; ++k) {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, debris.NewestState(k).texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vyrfx::kDebrisPieceCount, 1, GL_RGBA, GL_FLOAT, texels[k]);
    }
}

// Sorts its own copy, so the caller's order is kept. The list must not be empty; with seven values
// it takes index 3, the fourth smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// All four times are medians in milliseconds; stageFull and stageTiny are the same stage at the
// full viewport and at 1x1.
struct SizeResult {
    unsigned width, height;
    double frameOn, frameOff, stageFull, stageTiny;
};

// Needs a current context with its entry points loaded. The effect and its GL objects are made for
// this size alone and freed before returning, so one size leaves nothing for the next.
SizeResult Measure(unsigned width, unsigned height) {
    // A grey person filling the middle half of the picture.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    // At 1280x720 this fills columns 320 to 959 and rows 90 to 719; everything outside stays
    // transparent.
    for (unsigned y = height / 8; y < height; ++y)
        for (unsigned x = width / 4; x < width * 3 / 4; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 150;
            p[3] = 255;
        }
    headless::InputTexture input(pixels, width, height);
    headless::HostFramebuffer output(width, height);
    ffglex::ScreenQuad quad;
    quad.Initialise();

    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, width, height};
    if (effect.StartGL(&viewport) != FF_SUCCESS) {
        std::fprintf(stderr, "StartGL failed\n");
        std::exit(1);
    }
    SetParam(effect, "Debris", 1.0f);
    // Shared by all calls of frame, so the effect sees time advance steadily by 1/60 s through
    // warm-up, mode changes and unrecorded frames alike.
    double hostTime = 0.0;

    auto frame = [&](float material) {
        SetParam(effect, "Material", material);
        // Refilled before each frame with debris, so every such frame starts from the same full
        // set of pieces. Until the state textures exist there is nothing to write into, and the
        // frame runs without the refill.
        if (material != kMaterialNone && effect.GetDebris().NewestState(0).Exists())
            MakeAllPiecesAlive(effect.GetDebris());
        hostTime += 1.0 / 60.0;
        effect.SetTime(hostTime);
        FFGLTextureStruct record = input.record();
        FFGLTextureStruct* inputs[] = {&record};
        ProcessOpenGLStruct frameRecord{1, inputs, output.fbo()};
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        // Completes the piece upload and any earlier work before the clock starts; otherwise their
        // cost would fall into this frame's time.
        glFinish();
        const auto start = Clock::now();
        effect.ProcessFrame(&frameRecord);
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    };

    // Runs the debris stage outside the effect's frame, on the fields the last frame left behind,
    // so frame must have run first. The pieces are refilled on each call, which gives the full and
    // the 1x1 run the same starting state.
    auto stage = [&](GLint stageWidth, GLint stageHeight) {
        vyrfx::DebrisSystem& debris = effect.GetDebris();
        MakeAllPiecesAlive(debris);
        vyrfx::DebrisStageInput in;
        in.hostViewport[2] = stageWidth;
        in.hostViewport[3] = stageHeight;
        in.maskField = effect.GetMaskFieldPair().Newest().texture;
        in.physicsField = effect.GetPhysicsFieldPair().Newest().texture;
        // Texture 0 stands for no motion field when the effect has no motion analysis.
        in.motionField = effect.GetMotionAnalysis() ? effect.GetMotionFieldPair().Newest().texture : 0;
        in.autoMaterial = effect.GetAutoMaterial();
        in.settings.amount = 1.0f;
        in.settings.material = kMaterialDigital;
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glFinish();
        const auto start = Clock::now();
        debris.RunStage(in, quad);
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    };

    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(kMaterialDigital);
        frame(kMaterialNone);
    }
    std::vector<double> on, off, full, tiny;
    for (int i = 0; i < kMeasuredFrames; ++i) {
        // The two modes alternate within each round, so a slow change in the machine's speed falls
        // on both medians rather than on one.
        on.push_back(frame(kMaterialDigital));
        off.push_back(frame(kMaterialNone));
        frame(kMaterialDigital);  // the debris target holds this frame's picture again
        full.push_back(stage(static_cast<GLint>(width), static_cast<GLint>(height)));
        tiny.push_back(stage(1, 1));
    }
    // Everything is released here while the context is still current; main gives it up only after
    // the last size.
    effect.StopGL();
    quad.Release();
    input.release();
    output.release();
    return {width, height, Median(on), Median(off), Median(full), Median(tiny)};
}

}  // namespace

int main() {
    std::string error;
    auto context = headless::GlContext::createEgl(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no EGL context: %s\n", error.c_str());
        return 1;
    }
    // Comes after makeCurrent and before the first Measure, whose GL calls rely on these entry
    // points.
    if (!host::EnsureGlEntryPoints()) {
        std::fprintf(stderr, "GL entry points missing\n");
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%-10s %12s %12s %8s %14s %14s %16s\n", "size", "on (ms)", "off (ms)", "on/off", "stage (ms)",
                "composite (ms)", "composite share");
    for (const auto& size : {std::pair<unsigned, unsigned>{1280, 720}, {1920, 1080}}) {
        const SizeResult r = Measure(size.first, size.second);
        // The difference of two separate medians can dip below zero through noise, hence the
        // clamp. With 5.0 ms full, 3.5 ms tiny and a 10.0 ms frame, the composite is 1.5 ms and
        // its share 15.0%.
        const double composite = std::max(0.0, r.stageFull - r.stageTiny);
        std::printf("%4ux%-5u %12.2f %12.2f %8.2f %14.2f %14.2f %15.1f%%\n", r.width, r.height, r.frameOn, r.frameOff,
                    r.frameOn / r.frameOff, r.stageFull, composite, 100.0 * composite / r.frameOn);
    }
    context->releaseCurrent();
    return 0;
}
