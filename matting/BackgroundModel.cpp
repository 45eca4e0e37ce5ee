/*
 * Learns the background with one quad draw per frame that reads one mean and variance pair and
 * writes the other, after which the two swap roles. Both framebuffers also write the one person
 * target, so it holds the latest update's answer. Update does nothing until Initialise has
 * succeeded, and a pending restart waits until a frame is really drawn.
 */
#include "matting/BackgroundModel.h"

#include <algorithm>

#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/NetworkNames.h"

namespace matting {

bool BackgroundModel::Initialise(int width, int height) {
    Release();
    bool made = program.Compile(kMatteVertexShader, "", kBackgroundUpdateFragment) && quad.Initialise();
    for (int i = 0; i < 2 && made; ++i)
        made = CreateMatteTarget(means[i], width, height) && CreateMatteTarget(variances[i], width, height);
    // Made before the framebuffers, since both of them attach it.
    made = made && CreateMatteTarget(person, width, height);
    for (int i = 0; i < 2 && made; ++i) {
        framebuffers[i] = CreateMultipleTargetFramebuffer({&means[i], &variances[i], &person});
        made = framebuffers[i] != 0;
    }
    if (!made) {
        Release();
        return false;
    }
    AssignSamplerUnits(program, {{"frame", 0}, {"previousMean", 1}, {"previousVariance", 2}});
    relearnRegionsLocation = program.FindUniform("relearnRegions");
    restart = true;
    return true;
}

void BackgroundModel::Release() {
    for (GLuint& framebuffer : framebuffers) {
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    for (int i = 0; i < 2; ++i) {
        ReleaseMatteTarget(means[i]);
        ReleaseMatteTarget(variances[i]);
    }
    ReleaseMatteTarget(person);
    program.Release();
    quad.Release();
}

void BackgroundModel::Update(const FrameInput& frame, float rate, const std::vector<RelearnRegion>& relearn) {
    if (!IsReady()) return;
    // A pass must not sample a texture it is writing: with newest 0 it reads pair 0 and draws
    // through framebuffers[1] into pair 1.
    const int older = 1 - newest;
    BeginPass(framebuffers[older], person.width, person.height, program);
    BindTexture(0, frame.texture);
    BindTexture(1, means[newest].texture);
    BindTexture(2, variances[newest].texture);
    program.Set("frameMaxUV", frame.maxU, frame.maxV);
    program.Set("footprint", 1.0f / static_cast<float>(person.width), 1.0f / static_cast<float>(person.height));
    program.Set("rate", rate);
    program.Set("restart", restart ? 1 : 0);
    // Every frame sets the whole array, so that every frame makes the same calls.
    float regions[kMaxRelearnRegions * 4] = {};
    // The shader's array holds eight regions, so of eleven given the last three are ignored.
    const int count = std::min(static_cast<int>(relearn.size()), kMaxRelearnRegions);
    for (int i = 0; i < count; ++i) {
        regions[i * 4 + 0] = relearn[i].left;
        regions[i * 4 + 1] = relearn[i].bottom;
        regions[i * 4 + 2] = relearn[i].right;
        regions[i * 4 + 3] = relearn[i].top;
    }
    // glUniform4fv acts on the current program, which BeginPass has set.
    if (relearnRegionsLocation >= 0) glUniform4fv(relearnRegionsLocation, kMaxRelearnRegions, regions);
    program.Set("relearnCount", count);
    quad.Draw();
    newest = older;
    // The restart branch ignores the previous textures, so it must last for exactly one drawn
    // frame.
    restart = false;
}

}  // namespace matting
