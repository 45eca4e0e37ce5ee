/*
 * Owns a texture and the framebuffer that draws into it, for clearing and for reading pixels back
 * to client memory. The constructor builds both in the current context, and clear and the read
 * methods work until release() zeroes the ids. Bindings changed on the way are saved and restored
 * by scope objects, so callers keep their own GL state.
 */
#include "headless/HostFramebuffer.h"

#include "headless/GlFunctions.h"
#include "headless/GlStateScopes.h"

#include <stdexcept>
#include <string>

namespace headless {
namespace {

std::string framebufferStatusName(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
        default: return "status " + std::to_string(status);
    }
}

}  // namespace

// Arguments and context are checked before any GL object is created, so those early throws leave
// nothing to clean up.
HostFramebuffer::HostFramebuffer(std::uint32_t width, std::uint32_t height, Format format)
    : width_(width), height_(height), format_(format) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) throw std::invalid_argument("host framebuffer: size " + size + " is empty");
    if (!owner_.hasContext()) throw std::runtime_error("host framebuffer: no GL context is current");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > std::uint32_t(maxSize) || height > std::uint32_t(maxSize))
        throw std::invalid_argument("host framebuffer: " + size + " exceeds GL_MAX_TEXTURE_SIZE " +
                                    std::to_string(maxSize));

    ScopedTexture2DBinding keepTexture;
    ScopedFramebufferBindings keepFramebuffers;
    // With a pixel unpack buffer bound, the null pointer given to glTexImage2D would mean offset 0
    // in that buffer instead of "no initial data".
    ScopedUnpackState tightRows;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Stored at once so that release() can find the texture if a later step fails.
    colourTexture_ = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (format == Format::RGBA32F) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    fbo_ = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // A constructor that throws never gets its destructor run, so the objects are deleted by
        // hand here. The scopes then restore the earlier bindings during unwinding.
        release();
        throw std::runtime_error("host framebuffer " + size + " is incomplete: " + framebufferStatusName(status));
    }
}

// Ids mean something only in their own context; deleting them under another could destroy
// unrelated objects with the same numbers. They are therefore reported as abandoned when the owner
// is not current. After release() both ids are 0 and nothing happens.
HostFramebuffer::~HostFramebuffer() {
    if (fbo_ == 0 && colourTexture_ == 0) return;
    if (owner_.isCurrent()) {
        release();
    } else {
        reportAbandonedGlObjects("HostFramebuffer");
    }
}

// Zeroing each id makes a second call harmless and lets clear and readPixels detect a released
// object.
void HostFramebuffer::release() {
    if (fbo_) {
        GLuint framebuffer = fbo_;
        glDeleteFramebuffers(1, &framebuffer);
        fbo_ = 0;
    }
    if (colourTexture_) {
        GLuint texture = colourTexture_;
        glDeleteTextures(1, &texture);
        colourTexture_ = 0;
    }
}

void HostFramebuffer::clear(float red, float green, float blue, float alpha) {
    if (fbo_ == 0) throw std::logic_error("host framebuffer: clear after release()");
    ScopedFramebufferBindings keepFramebuffers;
    GLfloat savedClearColour[4] = {};
    GLboolean savedColourMask[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, savedColourMask);
    // glClear obeys the scissor box and the colour mask, so both are neutralised to reach every
    // pixel and channel, then put back.
    const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);

    glClearColor(savedClearColour[0], savedClearColour[1], savedClearColour[2], savedClearColour[3]);
    glColorMask(savedColourMask[0], savedColourMask[1], savedColourMask[2], savedColourMask[3]);
    if (scissorWasOn) glEnable(GL_SCISSOR_TEST);
}

// `destination` must hold width * height * 4 components of `type`. Rows arrive tightly packed,
// bottom row first, as GL's origin is the lower left.
void HostFramebuffer::readPixels(unsigned type, void* destination) const {
    if (fbo_ == 0) throw std::logic_error("host framebuffer: read after release()");
    ScopedFramebufferBindings keepFramebuffers;
    ScopedPackState tightRows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // The read buffer is state of this framebuffer object, so restoring the binding is enough to
    // leave the caller's choice intact.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, type, destination);
}

void HostFramebuffer::readRGBA8(std::vector<std::uint8_t>& pixels) const {
    // Widening to size_t comes before the multiplication: 32768 x 32768 x 4 is 2^32, which would
    // wrap to 0 in 32 bits.
    pixels.resize(std::size_t(width_) * height_ * 4);
    readPixels(GL_UNSIGNED_BYTE, pixels.data());
}

std::vector<std::uint8_t> HostFramebuffer::readRGBA8() const {
    std::vector<std::uint8_t> pixels;
    readRGBA8(pixels);
    return pixels;
}

// Works for either format; RGBA8 contents arrive as floats in 0..1. The vector is resized, so a
// caller can reuse one across frames.
void HostFramebuffer::readFloat(std::vector<float>& pixels) const {
    pixels.resize(std::size_t(width_) * height_ * 4);
    readPixels(GL_FLOAT, pixels.data());
}

std::vector<float> HostFramebuffer::readFloat() const {
    std::vector<float> pixels;
    readFloat(pixels);
    return pixels;
}

}  // namespace headless
