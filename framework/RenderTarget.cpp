/*
 * Creates, clears and releases the off-screen targets that passes draw into, and works out the
 * size of the field grid. A target normally owns a texture and a framebuffer, while the two-output
 * kind owns just a framebuffer over the textures of two others. Both creators release what the
 * target held before and fill it in only after everything has succeeded, so a failure leaves it
 * empty. All but the size calculation need a current GL context.
 */
#include "framework/RenderTarget.h"

#include <algorithm>
#include <cmath>

#include "ffglex/FramebufferCreation.h"
#include "ffglex/ScopedBindings.h"

namespace vyrfx {

bool CreateRenderTarget(RenderTarget& target, int width, int height, GLenum internalFormat) {
    ReleaseRenderTarget(target);
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Checked up front, because a texture beyond the limit would only raise a GL error in
    // glTexImage2D.
    if (width > maxSize || height > maxSize) return false;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return false;
    {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
        // No pixels are uploaded, so the type only has to be valid together with the format.
        const GLenum pixelType = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, pixelType,
                     nullptr);
        // The default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const GLuint framebuffer = ffglex::CreateFramebuffer(texture);
    if (framebuffer == 0) {
        // The target does not own the texture yet, so it must be deleted here or it would leak.
        glDeleteTextures(1, &texture);
        return false;
    }
    target.framebuffer = framebuffer;
    target.texture = texture;
    target.width = width;
    target.height = height;
    target.internalFormat = internalFormat;
    return true;
}

bool CreateTwoOutputTarget(RenderTarget& target, const RenderTarget& first, const RenderTarget& second) {
    // The target must not be one of the two sources, as this would delete its texture before it
    // could be attached.
    ReleaseRenderTarget(target);
    if (!first.Exists() || !second.Exists() || first.width != second.width || first.height != second.height)
        return false;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) return false;
    bool complete = false;
    {
        // The draw buffers belong to the framebuffer object: set once here, kept for its life.
        ffglex::ScopedFBOBinding binding(framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.texture, 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.texture, 0);
        const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        // A new framebuffer draws to attachment 0 only; without this call the second output would
        // be lost.
        glDrawBuffers(2, outputs);
        complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        glDeleteFramebuffers(1, &framebuffer);
        return false;
    }
    // The texture field is deliberately not filled in: both textures stay with first and second,
    // so releasing this target deletes the framebuffer alone. Recreating either source calls for
    // recreating this target too.
    target.framebuffer = framebuffer;
    target.width = first.width;
    target.height = first.height;
    target.internalFormat = first.internalFormat;
    return true;
}

void ReleaseRenderTarget(RenderTarget& target) {
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.texture) glDeleteTextures(1, &target.texture);
    target = RenderTarget{};
}

void ClearRenderTarget(const RenderTarget& target) {
    if (!target.Exists()) return;
    // The clear colour is context state that the scoped bindings do not cover, so it is saved and
    // put back by hand.
    GLfloat previousClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
    ffglex::ScopedFBOBinding binding(target.framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    ffglex::ScopedViewport viewport(0, 0, target.width, target.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
}

FieldSize FieldSizeFor(unsigned viewportWidth, unsigned viewportHeight) {
    // A zero size counts as 1, which keeps the division below defined.
    const double width = std::max(1u, viewportWidth);
    const double height = std::max(1u, viewportHeight);
    // std::round rounds half away from zero.
    const double rows = std::round(height * kFieldWidth / width);
    // Clamped while still a double, so an extremely tall viewport cannot overflow the int, and a
    // very wide one that rounds to 0 rows gets kMinFieldHeight.
    return FieldSize{kFieldWidth, static_cast<int>(std::clamp(rows, static_cast<double>(kMinFieldHeight),
                                                              static_cast<double>(kMaxFieldHeight)))};
}

}  // namespace vyrfx
