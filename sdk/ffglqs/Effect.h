// The quick-start effect: a plug-in with exactly one input, whose main program gets the input
// coordinate `i_uv` (already scaled into the input texture's used area by `maxUV`) and the
// input as `inputTexture`.
#pragma once

#include "ffglqs/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    Effect();

    std::string GetVertexShaderCode() const override { return kVertexShader; }

    // Draws the main program once, in the viewport the host set, into the host framebuffer, with
    // the first input bound as `inputTexture` and its `maxUV`. Fails without an input.
    FFUInt32 RenderFrame(ProcessOpenGLStruct* frame) override;

    // Used area of an input texture: picture size over hardware size (1 where unknown).
    static void InputMaxUV(const FFGLTextureStruct& input, float& maxU, float& maxV);
    std::string GetFragmentHeaderAddition() const override { return kFragmentAddition; }

    static const char* const kVertexShader;
    static const char* const kFragmentAddition;
};

}  // namespace ffglqs
