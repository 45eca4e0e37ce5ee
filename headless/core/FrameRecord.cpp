#include "headless/core/FrameRecord.h"

namespace headless {

ProcessOpenGLStruct& FrameRecord::build(const FFGLTextureStruct* inputs, std::size_t inputCount, FFUInt32 hostFbo) {
    inputs_.assign(inputs, inputs + inputCount);
    // Pointers are taken after the copy so that a reallocation cannot leave them dangling.
    inputPointers_.resize(inputCount);
    for (std::size_t i = 0; i < inputCount; ++i) inputPointers_[i] = &inputs_[i];
    process_.numInputTextures = static_cast<FFUInt32>(inputCount);
    process_.inputTextures = inputCount ? inputPointers_.data() : nullptr;
    process_.HostFBO = hostFbo;
    return process_;
}

}  // namespace headless
