/*
 * Creates a colour texture with a framebuffer object around it, clears it and copies its pixels
 * back to client memory. The constructor does all the allocation, and the read functions size a
 * vector and share one private transfer. Work that disturbs bindings runs inside the scopes from
 * GlStateScopes.h, which restore them on return and on exceptions. A zero handle marks a released
 * object: clearing or reading then throws, while releasing again does nothing.
 */
#include "headless/gl/HostFramebuffer.h"

#include "headless/gl/CurrentGl.h"
#include "headless/gl/GlStateScopes.h"

#include <stdexcept>
#include <string>

namespace headless {
namespace {

// Other codes come out in decimal: GL_FRAMEBUFFER_UNDEFINED, 0x8219, reads "status 33305".
std::string framebufferStatusName(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
        default: return "status " + std::to_string(status);
    }
}

}  // namespace

HostFramebuffer::HostFramebuffer(std::uint32_t width, std::uint32_t height, Format format)
    : width_(width), height_(height), format_(format) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) throw std::invalid_argument("host framebuffer: size " + size + " is empty");
    // owner_ took its token before this body ran, so this asks whether a context was current when
    // construction began.
    if (!owner_.hasContext()) throw std::runtime_error("host framebuffer: no GL context is current");
    const GlFunctions& gl = currentGl("host framebuffer");
    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > std::uint32_t(maxSize) || height > std::uint32_t(maxSize))
        throw std::invalid_argument("host framebuffer: " + size + " exceeds GL_MAX_TEXTURE_SIZE " +
                                    std::to_string(maxSize));

    // Declared before the first binding changes, so that what they save is the caller's state.
    ScopedTexture2DBinding keepTexture(gl);
    ScopedFramebufferBindings keepFramebuffers(gl);
    // Needed even though no pixels are passed: with a pixel unpack buffer bound, the null pointer
    // below would mean offset 0 in that buffer.
    ScopedUnpackState tightRows(gl);

    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    colourTexture_ = texture;
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled properly.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null data leaves the contents undefined until something clears or draws the frame.
    if (format == Format::RGBA32F) {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_FLOAT, nullptr);
    } else {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }

    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    fbo_ = framebuffer;
    // This target sets both the draw and the read binding, which is why the scope above saves the
    // two.
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // A constructor that throws gets no destructor call, so the objects are deleted here. The
        // scopes then rebind the caller's objects as the exception leaves.
        release();
        throw std::runtime_error("host framebuffer " + size + " is incomplete: " + framebufferStatusName(status));
    }
}

HostFramebuffer::~HostFramebuffer() {
    // After release() there is nothing left to delete or to report.
    if (fbo_ == 0 && colourTexture_ == 0) return;
    if (owner_.isCurrent()) {
        release();
    } else {
        reportAbandonedGlObjects("HostFramebuffer");
    }
}

// Each handle is zeroed once dealt with, so a second call, or the destructor after it, finds
// nothing to do.
void HostFramebuffer::release() {
    // Without a context current there is nothing to delete them in; like GL itself, forget them.
    const GlFunctions* gl = findCurrentGl();
    if (fbo_) {
        GLuint framebuffer = fbo_;
        if (gl) gl->DeleteFramebuffers(1, &framebuffer);
        fbo_ = 0;
    }
    if (colourTexture_) {
        GLuint texture = colourTexture_;
        if (gl) gl->DeleteTextures(1, &texture);
        colourTexture_ = 0;
    }
}

void HostFramebuffer::clear(float red, float green, float blue, float alpha) {
    if (fbo_ == 0) throw std::logic_error("host framebuffer: clear after release()");
    const GlFunctions& gl = currentGl("host framebuffer");
    ScopedFramebufferBindings keepFramebuffers(gl);
    GLfloat savedClearColour[4] = {};
    GLboolean savedColourMask[4] = {};
    gl.GetFloatv(GL_COLOR_CLEAR_VALUE, savedClearColour);
    gl.GetBooleanv(GL_COLOR_WRITEMASK, savedColourMask);
    // The scissor test and the colour mask both limit glClear. Left as a plug-in set them, they
    // could keep part of the frame or some channels from being cleared.
    const GLboolean scissorWasOn = gl.IsEnabled(GL_SCISSOR_TEST);

    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(red, green, blue, alpha);
    gl.Clear(GL_COLOR_BUFFER_BIT);

    gl.ClearColor(savedClearColour[0], savedClearColour[1], savedClearColour[2], savedClearColour[3]);
    gl.ColorMask(savedColourMask[0], savedColourMask[1], savedColourMask[2], savedColourMask[3]);
    if (scissorWasOn) gl.Enable(GL_SCISSOR_TEST);
}

// The destination must hold width * height * 4 values of the given type: for 1920x1080 that is
// 8294400 bytes as GL_UNSIGNED_BYTE and 33177600 as GL_FLOAT.
void HostFramebuffer::readPixels(unsigned type, void* destination) const {
    if (fbo_ == 0) throw std::logic_error("host framebuffer: read after release()");
    const GlFunctions& gl = currentGl("host framebuffer");
    ScopedFramebufferBindings keepFramebuffers(gl);
    ScopedPackState tightRows(gl);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // The read buffer belongs to the framebuffer object, so drawing code that had it bound may
    // have chosen another.
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    // GL converts between the stored format and the type asked for: a float 1.5 reads back as byte
    // 255, and a stored byte 128 as about 0.502.
    gl.ReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, type, destination);
}

void HostFramebuffer::readRGBA8(std::vector<std::uint8_t>& pixels) const {
    // Widening the first factor makes the whole product std::size_t; in 32 bits 32768 * 32768 * 4
    // would wrap to 0.
    pixels.resize(std::size_t(width_) * height_ * 4);
    readPixels(GL_UNSIGNED_BYTE, pixels.data());
}

std::vector<std::uint8_t> HostFramebuffer::readRGBA8() const {
    std::vector<std::uint8_t> pixels;
    readRGBA8(pixels);
    return pixels;
}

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
