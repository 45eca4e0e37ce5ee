/*
 * Sets up the GL state for one pass and undoes it through destructors. Each added texture takes
 * the next unit, and the binding it displaces is recorded for the way back.
 */
#include "framework/PassDrawing.h"

namespace vyrfx {

ScopedTextureUnits::ScopedTextureUnits() { glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActiveUnit); }

ScopedTextureUnits::~ScopedTextureUnits() {
    // Newest first, so that a unit bound twice ends with the binding it had before the first of
    // the two.
    for (int i = count - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + saved[i].unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved[i].previous));
    }
    glActiveTexture(static_cast<GLenum>(previousActiveUnit));
}

void ScopedTextureUnits::Bind(GLuint unit, GLuint texture) {
    if (count == kMaxBindings) return;
    // The unit must be active before the query below, which reads the binding of the active unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    saved[count++] = {unit, previous};
    glBindTexture(GL_TEXTURE_2D, texture);
}

PassScope::PassScope(ffglex::ShaderProgram& passProgram, const RenderTarget& target, int width, int height)
    : program(passProgram),
      framebuffer(target.framebuffer, ffglex::ScopedFBOBinding::Target::Draw),
      viewport(0, 0, width, height),
      shader(passProgram.GetGLID()) {}

void PassScope::Texture(const char* sampler, GLuint texture) {
    units.Bind(nextUnit, texture);
    program.Set(sampler, static_cast<int>(nextUnit));
    ++nextUnit;
}

}  // namespace vyrfx
