/*
 * Creates, clears and frees the GL objects the matte's passes draw into. A target is assembled in
 * a local value and handed over once both its texture and framebuffer exist, so the caller ends up
 * with a complete target or an empty one. A GL name of 0 means "nothing here" throughout.
 */
#include "matting/MatteTarget.h"

#include <vector>

#include "ffglex/FramebufferCreation.h"
#include "ffglex/ScopedBindings.h"
#include "matting/NetworkNames.h"

namespace matting {

bool CreateMatteTarget(MatteTarget& target, int width, int height, GLenum format) {
    // The old objects go first, so making a target again at a new size leaks nothing; a failure
    // below leaves it empty, without its former picture.
    ReleaseMatteTarget(target);
    if (width <= 0 || height <= 0) return false;
    MatteTarget made;
    made.width = width;
    made.height = height;
    made.format = format;
    made.texture = CreateFloatTexture(width, height, GL_LINEAR, nullptr, format);
    if (made.texture == 0) return false;
    made.framebuffer = ffglex::CreateFramebuffer(made.texture);
    if (made.framebuffer == 0) {
        glDeleteTextures(1, &made.texture);
        return false;
    }
    target = made;
    ClearMatteTarget(target);
    return true;
}

void ReleaseMatteTarget(MatteTarget& target) {
    if (target.framebuffer != 0) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.texture != 0) glDeleteTextures(1, &target.texture);
    target = MatteTarget{};
}

GLuint CreateMultipleTargetFramebuffer(std::initializer_list<const MatteTarget*> targets) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) return 0;
    bool complete = false;
    {
        ffglex::ScopedFBOBinding binding(framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
        std::vector<GLenum> buffers;
        for (const MatteTarget* target : targets) {
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(buffers.size());
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, target->texture, 0);
            buffers.push_back(attachment);
        }
        // The list of draw buffers is kept in the framebuffer object, so setting it once is
        // enough; without it only attachment 0 would be drawn into.
        glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

void ClearMatteTarget(const MatteTarget& target) {
    // Framebuffer 0 is the default one, which a clear would wipe.
    if (!target.Exists()) return;
    GLfloat previousClear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
    ffglex::ScopedFBOBinding binding(target.framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
}

}  // namespace matting
