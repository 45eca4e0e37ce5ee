/*
 * Supplies the vertex shader and input declarations of a one-input effect and draws the quad with
 * them. RenderFrame() relies on Plugin::ProcessFrame() having made the main program current,
 * because its uniforms go to the current program.
 */
#include "ffglqs/Effect.h"

#include "ffglex/ScopedBindings.h"

namespace ffglqs {

const char* const Effect::kVertexShader =
    "\n"
    "\t\t#version 410 core\n"
    "\t\tuniform vec2 maxUV;\n"
    "\n"
    "\t\tlayout( location = 0 ) in vec4 vPosition;\n"
    "\t\tlayout( location = 1 ) in vec2 vUV;\n"
    "\n"
    "\t\tout vec2 i_uv;\n"
    "\n"
    "\t\tvoid main()\n"
    "\t\t{\n"
    "\t\t\tgl_Position = vPosition;\n"
    "\t\t\ti_uv = vUV * maxUV;\n"
    "\t\t}\n"
    "\t";

const char* const Effect::kFragmentAddition =
    "\n"
    "\t\tin vec2 i_uv;\n"
    "\t\tuniform sampler2D inputTexture;\n"
    "\t";

Effect::Effect() {
    SetMinInputs(1);
    SetMaxInputs(1);
}

}  // namespace ffglqs

namespace ffglqs {

void Effect::InputMaxUV(const FFGLTextureStruct& input, float& maxU, float& maxV) {
    // A picture 1280 wide in a texture 2048 wide gives 0.625, so a quad UV of 1 lands on the
    // picture's edge instead of in the padding. A hardware size of 0 gives 1, avoiding a division
    // by zero.
    maxU = input.HardwareWidth > 0 ? static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth) : 1.0f;
    maxV = input.HardwareHeight > 0 ? static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight)
                                    : 1.0f;
}

FFUInt32 Effect::RenderFrame(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) return FF_FAIL;
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    float maxU = 1.0f, maxV = 1.0f;
    InputMaxUV(input, maxU, maxV);

    ffglex::ScopedFBOBinding framebufferBinding(frame->HostFBO, ffglex::ScopedFBOBinding::Target::Draw);
    ffglex::ScopedTextureBinding inputBinding(GL_TEXTURE0, GL_TEXTURE_2D, input.Handle);
    // The sampler takes the unit's index, 0 for GL_TEXTURE0, not the texture handle.
    shader.Set("inputTexture", 0);
    shader.Set("maxUV", maxU, maxV);
    quad.Draw();
    return FF_SUCCESS;
}

}  // namespace ffglqs
