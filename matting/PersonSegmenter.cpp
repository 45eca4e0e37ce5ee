/*
 * Draws the frame, or a part of it, into the network's input tensor and then runs the network on
 * it. Until Initialise has succeeded, Run returns without drawing.
 */
#include "matting/PersonSegmenter.h"

#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/NetworkNames.h"

namespace matting {

bool PersonSegmenter::Initialise(const NetworkDescription& description) {
    Release();
    if (!runner.Initialise(description)) return false;
    // IsReady asks the runner alone, so a failure here must release the runner too.
    if (!inputProgram.Compile(kMatteVertexShader, "", kModelInputFragment) || !quad.Initialise()) {
        Release();
        return false;
    }
    AssignSamplerUnits(inputProgram, {{"frame", 0}});
    // Only the address is kept, so the description must outlive its use here.
    network = &description;
    return true;
}

void PersonSegmenter::Release() {
    runner.Release();
    inputProgram.Release();
    quad.Release();
    network = nullptr;
}

void PersonSegmenter::Run(const FrameInput& frame) { Run(frame, 0.0f, 0.0f, 1.0f, 1.0f); }

void PersonSegmenter::Run(const FrameInput& frame, float left, float bottom, float right, float top) {
    if (!IsReady()) return;
    const TensorTexture& input = runner.Input();
    const float viewWidth = right - left, viewHeight = top - bottom;
    // The draw covers the packed texture's width, while the shader is given the tensor's own width
    // below.
    BeginPass(input.framebuffer, input.TextureWidth(), input.height, inputProgram);
    BindTexture(0, frame.texture);
    inputProgram.Set("frameMaxUV", frame.maxU, frame.maxV);
    inputProgram.Set("tensorSize", static_cast<float>(input.width), static_cast<float>(input.height));
    inputProgram.Set("view", left, bottom, viewWidth, viewHeight);
    // One input pixel's size in frame units: half the frame across 256 pixels gives 0.5 / 256 =
    // 1/512.
    inputProgram.Set("footprint", viewWidth / static_cast<float>(input.width),
                     viewHeight / static_cast<float>(input.height));
    quad.Draw();
    runner.Run();
}

const NetworkDescription& NetworkForFrame(int, int) { return GeneralSegmentationNetwork(); }

}  // namespace matting
