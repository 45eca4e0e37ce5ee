/*
 * Drives a plug-in object through its C++ methods: one helper finds a parameter by name, the other
 * sets the time, then draws a frame into the host's framebuffer.
 */
#include "InProcessEffect.h"

#include <GL/glew.h>

namespace vyrtest {

void SetParam(CFFGLPlugin& plugin, const char* name, float value) {
    for (unsigned i = 0; i < plugin.GetNumParams(); ++i)
        if (plugin.GetParamDescription(i)->name == name) {
            // The first match wins.
            plugin.SetFloatParameter(i, value);
            return;
        }
    ADD_FAILURE() << "no parameter " << name;
}

FFUInt32 RunFrame(CFFGLPlugin& plugin, const headless::InputTexture& input, headless::HostFramebuffer& output,
                  double seconds) {
    plugin.SetTime(seconds);
    // The frame holds only pointers to these locals, so they must outlive the ProcessFrame call.
    FFGLTextureStruct record = input.record();
    FFGLTextureStruct* inputs[] = {&record};
    ProcessOpenGLStruct frame{1, inputs, output.fbo()};
    glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
    glViewport(0, 0, static_cast<GLsizei>(output.width()), static_cast<GLsizei>(output.height()));
    const FFUInt32 answer = plugin.ProcessFrame(&frame);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return answer;
}

}  // namespace vyrtest
