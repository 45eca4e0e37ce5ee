// Drawing one matte pass: the screen quad with a program into a target's framebuffer at its
// size. The caller restores what it changed around a whole sequence of passes (MatteStateGuard).
#pragma once

#include <GL/glew.h>

#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"

namespace matting {

// Saves the bindings the matte passes change (draw framebuffer, viewport, program, texture
// units 0 to 4) and puts them back when it goes.
class MatteStateGuard {
public:
    MatteStateGuard()
        : framebuffer(0, ffglex::ScopedFBOBinding::Target::Draw),
          viewport(0, 0, 1, 1),
          program(0),
          unit0(GL_TEXTURE0, GL_TEXTURE_2D, 0),
          unit1(GL_TEXTURE1, GL_TEXTURE_2D, 0),
          unit2(GL_TEXTURE2, GL_TEXTURE_2D, 0),
          unit3(GL_TEXTURE3, GL_TEXTURE_2D, 0),
          unit4(GL_TEXTURE4, GL_TEXTURE_2D, 0) {}

private:
    ffglex::ScopedFBOBinding framebuffer;
    ffglex::ScopedViewport viewport;
    ffglex::ScopedShaderBinding program;
    ffglex::ScopedTextureBinding unit0, unit1, unit2, unit3, unit4;
};

inline void BindTexture(int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Binds `framebuffer`, sets the viewport to width x height, makes `program` current.
inline void BeginPass(GLuint framebuffer, int width, int height, ffglex::ShaderProgram& program) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    program.Use();
}

}  // namespace matting
