// Builds a program from a vertex and a fragment shader, through any table of GL functions
// that has the shader and program calls under their GL names without "gl" (the host's
// GlFunctions, or a window's own table), so that every program the host makes is built, and
// its failures worded, the same way.
#pragma once

#include <GL/glcorearb.h>

#include <string>
#include <vector>

namespace headless {

namespace program_detail {

// A shader's or a program's info log, through its pair of getters.
template <typename GetParameter, typename GetLog>
std::string infoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(std::size_t(length > 0 ? length : 1), '\0');
    getLog(object, GLsizei(log.size()), nullptr, log.data());
    return log.data();
}

template <typename Gl>
GLuint compileStage(const Gl& gl, GLenum stage, const char* preamble, const char* source, const char* what,
                    std::string& error) {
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

}  // namespace program_detail

// Links the vertex shader with the fragment shader, whose source follows fragmentPreamble
// (a version line and defines, say; empty when the source has its own). 0 and "the WHAT
// shader does not compile: LOG" or "the WHAT program does not link: LOG" if it fails.
template <typename Gl>
GLuint buildProgram(const Gl& gl, const char* vertexSource, const char* fragmentPreamble, const char* fragmentSource,
                    const char* what, std::string& error) {
    using program_detail::compileStage;
    const GLuint vertex = compileStage(gl, GL_VERTEX_SHADER, "", vertexSource, what, error);
    if (!vertex) return 0;
    const GLuint fragment = compileStage(gl, GL_FRAGMENT_SHADER, fragmentPreamble, fragmentSource, what, error);
    if (!fragment) {
        gl.DeleteShader(vertex);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    error = std::string("the ") + what + " program does not link: " +
            program_detail::infoLog(program, gl.GetProgramiv, gl.GetProgramInfoLog);
    gl.DeleteProgram(program);
    return 0;
}

}  // namespace headless
