/*
 * Supports a colour pass in OpenGL: it builds the pass's program, gives a texture its storage and
 * recognises renderers that run on the CPU. A ScopedColourPassState wraps the pass: its
 * constructor records the GL state and its destructor puts it back, so the pass can bind and draw
 * freely in between. The calls go through the caller's GlFunctions and need its context current. A
 * failed build returns 0 and leaves the driver's log in error.
 */
#include "ColourPassGl.h"

#include "ColourShaders.h"

#include <vector>

namespace ffglhost {
namespace {

// A shader's or a program's info log, through its pair of getters.
template <typename GetParameter, typename GetLog>
std::string infoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero and is 0 when there is no log, so one zero byte is
    // the least that still reads as an empty string.
    std::vector<char> log(std::size_t(length > 0 ? length : 1), '\0');
    getLog(object, GLsizei(log.size()), nullptr, log.data());
    return log.data();
}

// GL joins preamble and source as one text; the null length array means both are zero-terminated.
// A failed shader's log is read before the shader is deleted, so the caller has nothing to free.
GLuint compileStage(const headless::GlFunctions& gl, GLenum stage, const char* preamble, const char* source,
                    const char* what, std::string& error) {
    const GLuint shader = gl.CreateShader(stage);
    const char* parts[] = {preamble, source};
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    error = std::string("the ") + what + " shader does not compile: " +
            infoLog(shader, gl.GetShaderiv, gl.GetShaderInfoLog);
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

GLuint buildColourProgram(const headless::GlFunctions& gl, const char* fragmentSource, const std::string& defines,
                          const char* what, std::string& error) {
    const GLuint vertex = compileStage(gl, GL_VERTEX_SHADER, "", kColourPassVertexShader, what, error);
    if (!vertex) return 0;
    // GLSL wants #version ahead of any other statement, so the defines follow it and
    // fragmentSource must not carry its own. The vertex shader gets an empty preamble and does not
    // see the defines.
    const std::string preamble = "#version 410 core\n" + defines;
    const GLuint fragment = compileStage(gl, GL_FRAGMENT_SHADER, preamble.c_str(), fragmentSource, what, error);
    if (!fragment) {
        gl.DeleteShader(vertex);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program, so neither
    // handle needs keeping.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    error = std::string("the ") + what + " program does not link: " +
            infoLog(program, gl.GetProgramiv, gl.GetProgramInfoLog);
    gl.DeleteProgram(program);
    return 0;
}

// Leaves the texture bound on the active unit, with undefined contents. The default minifying
// filter reads mipmaps, and with only level 0 present the texture would then be incomplete.
void makeExactTexture(const headless::GlFunctions& gl, GLuint texture, GLint internalFormat, std::uint32_t width,
                      std::uint32_t height, GLenum format, GLenum type) {
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(width), GLsizei(height), 0, format, type, nullptr);
}

bool rendersInSoftware(const headless::GlFunctions& gl) {
    const auto* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    // Without a name the renderer counts as hardware.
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
    // Must be read before the loop below, which changes the active unit.
    gl_.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        gl_.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    }
    blend_ = gl_.IsEnabled(GL_BLEND);
    scissor_ = gl_.IsEnabled(GL_SCISSOR_TEST);
    depth_ = gl_.IsEnabled(GL_DEPTH_TEST);
    // The destructor only switches these back on, so a pass that enables one that was off must
    // disable it itself.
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
    // The loop leaves the last unit active, so this has to come after it.
    gl_.ActiveTexture(GLenum(activeTexture_));
    gl_.BindVertexArray(GLuint(vertexArray_));
    gl_.UseProgram(GLuint(program_));
    gl_.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer_));
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer_));
}

}  // namespace ffglhost
