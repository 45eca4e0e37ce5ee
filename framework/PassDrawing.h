// Drawing one framework pass: its target bound through the scoped framebuffer binding, its
// viewport, its program current, its textures on consecutive units with their samplers set,
// the full-screen quad, then everything handed back as it was.
#pragma once

#include <GL/glew.h>

#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "framework/RenderTarget.h"
#include "ffglex/ShaderProgram.h"

namespace vyrfx {

// Binds 2D textures to given units and restores each unit's previous binding (and the active
// unit) when it goes out of scope.
class ScopedTextureUnits {
public:
    ScopedTextureUnits();
    ~ScopedTextureUnits();
    ScopedTextureUnits(const ScopedTextureUnits&) = delete;
    ScopedTextureUnits& operator=(const ScopedTextureUnits&) = delete;

    void Bind(GLuint unit, GLuint texture);

private:
    static constexpr int kMaxBindings = 16;
    struct Saved {
        GLuint unit;
        GLint previous;
    };
    Saved saved[kMaxBindings];
    int count = 0;
    GLint previousActiveUnit = GL_TEXTURE0;
};

// One pass in progress: while it lives, `target` is bound for drawing with the viewport
// (0, 0, width, height) and `program` is current; textures go to units 0, 1, 2 ... in the
// order they are added. Everything is handed back when it ends.
class PassScope {
public:
    PassScope(ffglex::ShaderProgram& program, const RenderTarget& target, int width, int height);
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

    void Texture(const char* sampler, GLuint texture);
    void Draw(const ffglex::ScreenQuad& quad) const { quad.Draw(); }
    ffglex::ShaderProgram& Program() { return program; }

private:
    ffglex::ShaderProgram& program;
    ffglex::ScopedFBOBinding framebuffer;
    ffglex::ScopedViewport viewport;
    ffglex::ScopedShaderBinding shader;
    ScopedTextureUnits units;
    GLuint nextUnit = 0;
};

}  // namespace vyrfx
