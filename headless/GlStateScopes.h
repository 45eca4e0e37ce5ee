// Small scopes that save a piece of GL state, let the host change it, and put it back. The
// host's own texture and framebuffer helpers use them so that they leave every binding as
// they found it, whatever a caller or a plug-in had bound. Each calls GL through the table of
// the context it is used in.
#pragma once

#include "headless/GlFunctions.h"

namespace headless {

class ScopedTexture2DBinding {
public:
    explicit ScopedTexture2DBinding(const GlFunctions& gl) : gl_(gl) { gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &saved_); }
    ~ScopedTexture2DBinding() { gl_.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_)); }
    ScopedTexture2DBinding(const ScopedTexture2DBinding&) = delete;
    ScopedTexture2DBinding& operator=(const ScopedTexture2DBinding&) = delete;

private:
    const GlFunctions& gl_;
    GLint saved_ = 0;
};

class ScopedFramebufferBindings {
public:
    explicit ScopedFramebufferBindings(const GlFunctions& gl) : gl_(gl) {
        gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        gl_.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    }
    ~ScopedFramebufferBindings() {
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    }
    ScopedFramebufferBindings(const ScopedFramebufferBindings&) = delete;
    ScopedFramebufferBindings& operator=(const ScopedFramebufferBindings&) = delete;

private:
    const GlFunctions& gl_;
    GLint draw_ = 0;
    GLint read_ = 0;
};

// Tightly packed rows from client memory: alignment 1, no row length or skips, no pixel
// unpack buffer bound.
class ScopedUnpackState {
public:
    explicit ScopedUnpackState(const GlFunctions& gl) : gl_(gl) {
        gl_.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer_);
        gl_.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        gl_.GetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength_);
        gl_.GetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows_);
        gl_.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels_);
        gl_.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl_.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        gl_.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~ScopedUnpackState() {
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_);
        gl_.PixelStorei(GL_UNPACK_SKIP_ROWS, skipRows_);
        gl_.PixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels_);
        gl_.BindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer_));
    }
    ScopedUnpackState(const ScopedUnpackState&) = delete;
    ScopedUnpackState& operator=(const ScopedUnpackState&) = delete;

private:
    const GlFunctions& gl_;
    GLint buffer_ = 0, alignment_ = 4, rowLength_ = 0, skipRows_ = 0, skipPixels_ = 0;
};

// Tightly packed rows into client memory, no pixel pack buffer bound.
class ScopedPackState {
public:
    explicit ScopedPackState(const GlFunctions& gl) : gl_(gl) {
        gl_.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &buffer_);
        gl_.GetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
        gl_.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength_);
        gl_.GetIntegerv(GL_PACK_SKIP_ROWS, &skipRows_);
        gl_.GetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels_);
        gl_.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        gl_.PixelStorei(GL_PACK_SKIP_ROWS, 0);
        gl_.PixelStorei(GL_PACK_SKIP_PIXELS, 0);
    }
    ~ScopedPackState() {
        gl_.PixelStorei(GL_PACK_ALIGNMENT, alignment_);
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, rowLength_);
        gl_.PixelStorei(GL_PACK_SKIP_ROWS, skipRows_);
        gl_.PixelStorei(GL_PACK_SKIP_PIXELS, skipPixels_);
        gl_.BindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(buffer_));
    }
    ScopedPackState(const ScopedPackState&) = delete;
    ScopedPackState& operator=(const ScopedPackState&) = delete;

private:
    const GlFunctions& gl_;
    GLint buffer_ = 0, alignment_ = 4, rowLength_ = 0, skipRows_ = 0, skipPixels_ = 0;
};

}  // namespace headless
