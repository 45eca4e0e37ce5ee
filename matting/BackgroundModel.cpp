#include "matting/BackgroundModel.h"

#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/NetworkNames.h"

namespace matting {

bool BackgroundModel::Initialise(int width, int height) {
    Release();
    bool made = program.Compile(kMatteVertexShader, "", kBackgroundUpdateFragment) && quad.Initialise();
    for (int i = 0; i < 2 && made; ++i)
        made = CreateMatteTarget(means[i], width, height) && CreateMatteTarget(variances[i], width, height);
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

void BackgroundModel::Update(const FrameInput& frame, float rate) {
    if (!IsReady()) return;
    const int older = 1 - newest;
    BeginPass(framebuffers[older], person.width, person.height, program);
    BindTexture(0, frame.texture);
    BindTexture(1, means[newest].texture);
    BindTexture(2, variances[newest].texture);
    program.Set("frameMaxUV", frame.maxU, frame.maxV);
    program.Set("footprint", 1.0f / static_cast<float>(person.width), 1.0f / static_cast<float>(person.height));
    program.Set("rate", rate);
    program.Set("restart", restart ? 1 : 0);
    quad.Draw();
    newest = older;
    restart = false;
}

}  // namespace matting
