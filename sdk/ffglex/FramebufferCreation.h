// Framebuffer objects around one colour texture.
#pragma once

#include <GL/glew.h>

namespace ffglex {

// Makes a framebuffer whose colour attachment 0 is level 0 of `colourTexture` (a 2D texture).
// Answers 0, and leaves nothing behind, when the framebuffer is not complete. The caller's
// framebuffer bindings are unchanged.
GLuint CreateFramebuffer(GLuint colourTexture);

}  // namespace ffglex
