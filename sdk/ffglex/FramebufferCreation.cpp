/*
 * Builds the framebuffer under a temporary draw binding and keeps it only if GL reports it
 * complete.
 */
#include "ffglex/FramebufferCreation.h"

#include "ffglex/ScopedBindings.h"

namespace ffglex {

GLuint CreateFramebuffer(GLuint colourTexture) {
    if (colourTexture == 0) return 0;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) return 0;
    bool complete = false;
    {
        // The inner block ends this guard before the failure path deletes the framebuffer, so the
        // caller's binding is already back by then.
        ScopedFBOBinding binding(framebuffer, ScopedFBOBinding::Target::Draw);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
        complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

}  // namespace ffglex
