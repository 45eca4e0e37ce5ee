// Scoped guards for the pieces of GL state a plug-in touches while drawing inside the host's
// context. Each saves one state item on construction and puts it back on destruction, so the
// host gets its bindings back exactly as it left them.
#pragma once

#include <GL/glew.h>

namespace ffglex {

// Binds a framebuffer for drawing, reading or both; saves and restores both the draw and the
// read binding, since binding GL_FRAMEBUFFER changes the two together.
class ScopedFBOBinding {
public:
    enum class Target { Draw, Read, ReadDraw };
    ScopedFBOBinding(GLuint framebuffer, Target target);
    ~ScopedFBOBinding();
    ScopedFBOBinding(const ScopedFBOBinding&) = delete;
    ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

private:
    GLint previousDraw = 0;
    GLint previousRead = 0;
};

// Makes a texture unit active for the guard's lifetime.
class ScopedActiveTexture {
public:
    explicit ScopedActiveTexture(GLenum unit);
    ~ScopedActiveTexture();
    ScopedActiveTexture(const ScopedActiveTexture&) = delete;
    ScopedActiveTexture& operator=(const ScopedActiveTexture&) = delete;

private:
    GLint previousUnit = GL_TEXTURE0;
};

// Binds a texture on one texture unit and restores that unit's previous binding; the active
// unit is restored as well.
class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLenum unit, GLenum target, GLuint texture);
    ~ScopedTextureBinding();
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum unit;
    GLenum target;
    GLint previousTexture = 0;
    GLint previousUnit = GL_TEXTURE0;
};

// Makes a program current and restores the previous one.
class ScopedShaderBinding {
public:
    explicit ScopedShaderBinding(GLuint program);
    ~ScopedShaderBinding();
    ScopedShaderBinding(const ScopedShaderBinding&) = delete;
    ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;

private:
    GLint previousProgram = 0;
};

// Sets the viewport and restores the previous one.
class ScopedViewport {
public:
    ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height);
    ~ScopedViewport();
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GLint previous[4] = {0, 0, 0, 0};
};

// Binds a vertex array and restores the previous one.
class ScopedVAOBinding {
public:
    explicit ScopedVAOBinding(GLuint vertexArray);
    ~ScopedVAOBinding();
    ScopedVAOBinding(const ScopedVAOBinding&) = delete;
    ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;

private:
    GLint previous = 0;
};

// Binds a buffer to GL_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER or
// GL_UNIFORM_BUFFER and restores the previous one.
class ScopedBufferBinding {
public:
    ScopedBufferBinding(GLenum target, GLuint buffer);
    ~ScopedBufferBinding();
    ScopedBufferBinding(const ScopedBufferBinding&) = delete;
    ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

private:
    GLenum target;
    GLint previous = 0;
};

}  // namespace ffglex
