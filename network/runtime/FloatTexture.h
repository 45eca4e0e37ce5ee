// RGBA32F textures for the network's tensors, its constants and the matte's targets.
#pragma once

#include <GL/glew.h>

namespace network {

// A width x height RGBA32F texture (or of another float `format`), clamped, one level, filtered
// with `filter` (GL_NEAREST or GL_LINEAR), holding `texels` (RGBA, row 0 first, tightly packed)
// or nothing defined when null. 0 when GL refuses. Keeps the caller's texture binding and unpack
// state.
GLuint CreateFloatTexture(int width, int height, GLenum filter, const float* texels = nullptr,
                          GLenum format = GL_RGBA32F);

// Writes tightly packed RGBA floats over the whole of a width x height texture. Keeps the
// caller's texture binding and unpack state.
void WriteFloatTexture(GLuint texture, int width, int height, const float* texels);

}  // namespace network
