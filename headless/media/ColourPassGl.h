// What the render tool's colour passes share: building their programs, and a scope that
// saves the GL state a pass changes (framebuffers, viewport, program, vertex array, texture
// units 0-3, blending, scissor and depth test) and puts it back when the pass is done.
#pragma once

#include "headless/gl/GlFunctions.h"

#include <array>
#include <cstdint>
#include <string>

namespace ffglhost {

// Links the shared vertex shader with a fragment shader, compiled after the version line and
// `defines` ("#define NAME 1\n"...). 0 and an error with the driver's log if either stage does
// not build.
GLuint buildColourProgram(const headless::GlFunctions& gl, const char* fragmentSource, const std::string& defines,
                          const char* what, std::string& error);

// Makes `texture` a single-level texture of the given size and format, sampled texel by
// texel (nearest, no mipmaps), and leaves it bound to the active unit.
void makeExactTexture(const headless::GlFunctions& gl, GLuint texture, GLint internalFormat, std::uint32_t width,
                      std::uint32_t height, GLenum format, GLenum type);

// Whether the current context draws on the CPU (Mesa's llvmpipe or softpipe, a "Software
// Rasterizer"), where a colour pass costs more than ffmpeg's own converters save.
bool rendersInSoftware(const headless::GlFunctions& gl);

class ScopedColourPassState {
public:
    explicit ScopedColourPassState(const headless::GlFunctions& gl);
    ~ScopedColourPassState();
    ScopedColourPassState(const ScopedColourPassState&) = delete;
    ScopedColourPassState& operator=(const ScopedColourPassState&) = delete;

    static constexpr int kTextureUnits = 4;

private:
    const headless::GlFunctions& gl_;
    GLint drawFramebuffer_ = 0, readFramebuffer_ = 0, program_ = 0, vertexArray_ = 0, activeTexture_ = 0;
    GLint viewport_[4] = {};
    std::array<GLint, kTextureUnits> textures_{};
    GLboolean blend_ = GL_FALSE, scissor_ = GL_FALSE, depth_ = GL_FALSE;
};

}  // namespace ffglhost
