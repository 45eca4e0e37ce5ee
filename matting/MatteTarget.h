// Float render targets of the matte's passes: a texture in a framebuffer, linear filtering,
// clamped edges; and a framebuffer that draws into several of them at once.
#pragma once

#include <GL/glew.h>

#include <initializer_list>

namespace matting {

struct MatteTarget {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA32F;

    bool Exists() const { return framebuffer != 0; }
};

// Makes `target` a width x height RGBA32F target (or of another float `format`, holding what a
// pass needs); false, with nothing left behind, when GL refuses. Keeps the caller's bindings.
bool CreateMatteTarget(MatteTarget& target, int width, int height, GLenum format = GL_RGBA32F);
void ReleaseMatteTarget(MatteTarget& target);

// A framebuffer whose colour attachments 0, 1, 2 ... are the given targets' textures (of one
// size); 0 when GL refuses. The textures stay the targets'.
GLuint CreateMultipleTargetFramebuffer(std::initializer_list<const MatteTarget*> targets);

// Clears a target to transparent black; keeps the caller's framebuffer and clear colour.
void ClearMatteTarget(const MatteTarget& target);

}  // namespace matting
