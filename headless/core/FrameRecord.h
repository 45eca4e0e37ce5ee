// The records function 17 reads: one FFGLTextureStruct per input, the array of pointers to
// them that ProcessOpenGLStruct::inputTextures points at, and the ProcessOpenGLStruct
// itself. Storage is kept from frame to frame; build() refills it.
#pragma once

#include "ffgl/FFGL.h"

#include <cstddef>
#include <vector>

namespace headless {

class FrameRecord {
public:
    // Copies the input descriptions and points the process record at them. With no inputs
    // inputTextures is null. The result stays valid until the next build().
    ProcessOpenGLStruct& build(const FFGLTextureStruct* inputs, std::size_t inputCount, FFUInt32 hostFbo);

    const ProcessOpenGLStruct& process() const { return process_; }
    const std::vector<FFGLTextureStruct>& inputs() const { return inputs_; }

private:
    std::vector<FFGLTextureStruct> inputs_;
    std::vector<FFGLTextureStruct*> inputPointers_;
    ProcessOpenGLStruct process_{};
};

}  // namespace headless
