// Small scopes that save a piece of GL state, let the host change it, and put it back. The
// host's own texture and framebuffer helpers use them so that they leave every binding as
// they found it, whatever a caller or a plug-in had bound. Each calls GL through the table of
// the context it is used in.
#pragma once

#include "headless/gl/GlFunctions.h"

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

// The pixel store state of one direction of transfer: its buffer binding and its row layout.
struct PixelStoreNames {
    GLenum bufferTarget, bufferBinding, alignment, rowLength, skipRows, skipPixels;
};

// Tightly packed rows between client memory and GL in one direction: alignment 1, no row
// length or skips, no pixel buffer bound; all put back as they were at the end.
class ScopedPixelStore {
public:
    ScopedPixelStore(const GlFunctions& gl, const PixelStoreNames& names) : gl_(gl), names_(names) {
        gl_.GetIntegerv(names_.bufferBinding, &buffer_);
        gl_.GetIntegerv(names_.alignment, &alignment_);
        gl_.GetIntegerv(names_.rowLength, &rowLength_);
        gl_.GetIntegerv(names_.skipRows, &skipRows_);
        gl_.GetIntegerv(names_.skipPixels, &skipPixels_);
        gl_.BindBuffer(names_.bufferTarget, 0);
        gl_.PixelStorei(names_.alignment, 1);
        gl_.PixelStorei(names_.rowLength, 0);
        gl_.PixelStorei(names_.skipRows, 0);
        gl_.PixelStorei(names_.skipPixels, 0);
    }
    ~ScopedPixelStore() {
        gl_.PixelStorei(names_.alignment, alignment_);
        gl_.PixelStorei(names_.rowLength, rowLength_);
        gl_.PixelStorei(names_.skipRows, skipRows_);
        gl_.PixelStorei(names_.skipPixels, skipPixels_);
        gl_.BindBuffer(names_.bufferTarget, static_cast<GLuint>(buffer_));
    }
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    const GlFunctions& gl_;
    const PixelStoreNames names_;
    GLint buffer_ = 0, alignment_ = 4, rowLength_ = 0, skipRows_ = 0, skipPixels_ = 0;
};

// Uploads: rows from client memory.
class ScopedUnpackState : public ScopedPixelStore {
public:
    explicit ScopedUnpackState(const GlFunctions& gl)
        : ScopedPixelStore(gl, {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, GL_UNPACK_ALIGNMENT,
                                GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS}) {}
};

// Read-backs: rows into client memory.
class ScopedPackState : public ScopedPixelStore {
public:
    explicit ScopedPackState(const GlFunctions& gl)
        : ScopedPixelStore(gl, {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, GL_PACK_ALIGNMENT,
                                GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS}) {}
};

}  // namespace headless
