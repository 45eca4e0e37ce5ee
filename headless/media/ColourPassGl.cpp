/*
 * Compiles the programs of the colour passes, allocates their textures and shields the surrounding
 * GL state from them. A pass runs inside a ScopedColourPassState: the constructor records the
 * state and switches off the tests that would alter the output, and the destructor puts it all
 * back. Everything acts on the context current on the calling thread, which must be the same one
 * at both ends of the scope.
 */
#include "headless/media/ColourPassGl.h"

#include "headless/gl/GlProgram.h"
#include "headless/media/ColourShaders.h"

namespace ffglhost {
GLuint buildColourProgram(const headless::GlFunctions& gl, const char* fragmentSource, const std::string& defines,
                          const char* what, std::string& error) {
    // GLSL wants the version line ahead of everything but comments and white space, so the defines
    // follow it.
    const std::string preamble = "#version 410 core\n" + defines;
    return headless::buildProgram(gl, kColourPassVertexShader, preamble.c_str(), fragmentSource, what, error);
}

void makeExactTexture(const headless::GlFunctions& gl, GLuint texture, GLint internalFormat, std::uint32_t width,
                      std::uint32_t height, GLenum format, GLenum type) {
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Level 0 is the whole texture, so it counts as complete without mipmaps. The null data below
    // allocates storage with undefined contents: a pass must write it before reading.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(width), GLsizei(height), 0, format, type, nullptr);
}

bool rendersInSoftware(const headless::GlFunctions& gl) {
    const auto* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    // GetString gives null on an error, such as no current context; that counts as not software.
    if (!renderer) return false;
    const std::string name = renderer;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

ScopedColourPassState::ScopedColourPassState(const headless::GlFunctions& gl) : gl_(gl) {
    gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
    gl_.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
    gl_.GetIntegerv(GL_VIEWPORT, viewport_);
    gl_.GetIntegerv(GL_CURRENT_PROGRAM, &program_);
    gl_.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    gl_.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    // The binding query answers for the active unit, so each unit is activated in turn, after the
    // caller's active unit has been saved. The last unit stays active when the constructor ends.
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        gl_.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    }
    blend_ = gl_.IsEnabled(GL_BLEND);
    scissor_ = gl_.IsEnabled(GL_SCISSOR_TEST);
    depth_ = gl_.IsEnabled(GL_DEPTH_TEST);
    // Blending would mix the result with old contents, and the scissor or depth test could drop
    // fragments.
    if (blend_) gl_.Disable(GL_BLEND);
    if (scissor_) gl_.Disable(GL_SCISSOR_TEST);
    if (depth_) gl_.Disable(GL_DEPTH_TEST);
}

ScopedColourPassState::~ScopedColourPassState() {
    if (blend_) gl_.Enable(GL_BLEND);
    if (scissor_) gl_.Enable(GL_SCISSOR_TEST);
    if (depth_) gl_.Enable(GL_DEPTH_TEST);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        gl_.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl_.BindTexture(GL_TEXTURE_2D, GLuint(textures_[unit]));
    }
    // Has to follow the loop, which changes the active unit.
    gl_.ActiveTexture(GLenum(activeTexture_));
    gl_.BindVertexArray(GLuint(vertexArray_));
    gl_.UseProgram(GLuint(program_));
    gl_.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer_));
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer_));
}

}  // namespace ffglhost
