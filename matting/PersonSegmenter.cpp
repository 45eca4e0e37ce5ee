#include "matting/PersonSegmenter.h"

#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/runtime/SamplerUnits.h"

namespace matting {

bool PersonSegmenter::Initialise(const NetworkDescription& description) {
    Release();
    if (!runner.Initialise(description)) return false;
    if (!inputProgram.Compile(kMatteVertexShader, "", kModelInputFragment) || !quad.Initialise()) {
        Release();
        return false;
    }
    AssignSamplerUnits(inputProgram, {{"frame", 0}});
    network = &description;
    return true;
}

void PersonSegmenter::Release() {
    runner.Release();
    inputProgram.Release();
    quad.Release();
    network = nullptr;
}

void PersonSegmenter::Run(const FrameInput& frame) {
    if (!IsReady()) return;
    const TensorTexture& input = runner.Input();
    BeginPass(input.framebuffer, input.TextureWidth(), input.height, inputProgram);
    BindTexture(0, frame.texture);
    inputProgram.Set("frameMaxUV", frame.maxU, frame.maxV);
    inputProgram.Set("tensorSize", static_cast<float>(input.width), static_cast<float>(input.height));
    inputProgram.Set("footprint", 1.0f / static_cast<float>(input.width), 1.0f / static_cast<float>(input.height));
    quad.Draw();
    runner.Run();
}

const NetworkDescription& NetworkForFrame(int, int) { return GeneralSegmentationNetwork(); }

}  // namespace matting
