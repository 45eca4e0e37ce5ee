/*
 * Each guard queries the current GL state into its members, changes it, and writes the saved value
 * back in its destructor. The query has to precede the change, or the guard would save its own
 * value. Nested guards unwind correctly because C++ destroys locals in reverse order. The same GL
 * context must be current at both ends of a guard's life.
 */
#include "ffglex/ScopedBindings.h"

namespace ffglex {

ScopedFBOBinding::ScopedFBOBinding(GLuint framebuffer, Target target) {
    // Both bindings are saved whatever the target, so the destructor can restore the two without
    // remembering which one was changed.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    switch (target) {
        case Target::Draw: glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer); break;
        case Target::Read: glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer); break;
        case Target::ReadDraw: glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); break;
    }
}

ScopedFBOBinding::~ScopedFBOBinding() {
    // Restored separately because the caller may have had different framebuffers bound for drawing
    // and reading.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

ScopedActiveTexture::ScopedActiveTexture(GLenum unit) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(unit);
}

ScopedActiveTexture::~ScopedActiveTexture() { glActiveTexture(static_cast<GLenum>(previousUnit)); }

namespace {
// Maps a texture target to the query that reads its binding. An unlisted target falls back to the
// 2D query, so a new target needs its own case here for its previous binding to be restored.
GLenum bindingQueryFor(GLenum target) {
    switch (target) {
        case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
        case GL_TEXTURE_RECTANGLE: return GL_TEXTURE_BINDING_RECTANGLE;
        case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
        case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
        case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
        default: return GL_TEXTURE_BINDING_2D;
    }
}
}  // namespace

ScopedTextureBinding::ScopedTextureBinding(GLenum textureUnit, GLenum textureTarget, GLuint texture)
    : unit(textureUnit), target(textureTarget) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    // The unit is switched before the binding is queried, since texture bindings belong to the
    // active unit and the query would otherwise read another unit's texture.
    glActiveTexture(unit);
    glGetIntegerv(bindingQueryFor(target), &previousTexture);
    glBindTexture(target, texture);
}

ScopedTextureBinding::~ScopedTextureBinding() {
    // Code inside the guard's scope may have activated another unit, so this one is selected again
    // before its texture is put back; the caller's active unit comes last.
    glActiveTexture(unit);
    glBindTexture(target, static_cast<GLuint>(previousTexture));
    glActiveTexture(static_cast<GLenum>(previousUnit));
}

ScopedShaderBinding::ScopedShaderBinding(GLuint program) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glUseProgram(program);
}

ScopedShaderBinding::~ScopedShaderBinding() { glUseProgram(static_cast<GLuint>(previousProgram)); }

ScopedViewport::ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    // GL_VIEWPORT writes four integers in the order x, y, width, height, which is the order the
    // destructor passes them back.
    glGetIntegerv(GL_VIEWPORT, previous);
    glViewport(x, y, width, height);
}

ScopedViewport::~ScopedViewport() { glViewport(previous[0], previous[1], previous[2], previous[3]); }

ScopedVAOBinding::ScopedVAOBinding(GLuint vertexArray) {
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glBindVertexArray(vertexArray);
}

ScopedVAOBinding::~ScopedVAOBinding() { glBindVertexArray(static_cast<GLuint>(previous)); }

namespace {
// Targets not listed are queried as GL_ARRAY_BUFFER, so supporting another one means adding a
// case.
GLenum BindingQuery(GLenum target) {
    switch (target) {
        case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
        case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
        case GL_UNIFORM_BUFFER: return GL_UNIFORM_BUFFER_BINDING;
        default: return GL_ARRAY_BUFFER_BINDING;
    }
}
}  // namespace

ScopedBufferBinding::ScopedBufferBinding(GLenum bufferTarget, GLuint buffer) : target(bufferTarget) {
    glGetIntegerv(BindingQuery(target), &previous);
    glBindBuffer(target, buffer);
}

ScopedBufferBinding::~ScopedBufferBinding() { glBindBuffer(target, static_cast<GLuint>(previous)); }

}  // namespace ffglex
