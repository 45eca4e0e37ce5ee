// Support for tests that run GL inside the test process: a fixture that owns a context of the
// system's default backend (EGL on Linux, WGL on Windows; where none can be made it skips with
// the reason on Linux and fails on Windows; it checks glGetError at the end), float
// textures from crafted data, and a one-call "draw this program into an RGBA32F target and
// read it back".
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ffglex/ShaderProgram.h"
#include "headless/gl/GlContext.h"

namespace vyrtest {

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<headless::GlContext> context;
};

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // RGBA, rows bottom-up as GL stores them

    std::array<float, 4> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

// A 2D texture holding `rgba` (width * height * 4 floats, bottom row first). Clamp to edge.
GLuint CreateFloatTexture(int width, int height, const std::vector<float>& rgba, GLenum internalFormat = GL_RGBA32F,
                          GLenum filter = GL_NEAREST);
// Same, every texel the same colour.
GLuint CreateSolidTexture(int width, int height, std::array<float, 4> colour, GLenum internalFormat = GL_RGBA32F,
                          GLenum filter = GL_NEAREST);

struct TextureInput {
    const char* sampler;
    GLuint texture;
};

// Draws the full-screen quad with `program` into a fresh width x height RGBA32F target, with
// `textures` bound to units 0, 1, 2 ... in order and their samplers set, after `setUniforms`.
// Leaves the GL state as it found it.
FloatImage RenderToFloat(ffglex::ShaderProgram& program, int width, int height,
                         const std::vector<TextureInput>& textures = {},
                         const std::function<void(ffglex::ShaderProgram&)>& setUniforms = {});
// Same for a program with `outputs` fragment outputs: output i (location i) goes to its own
// RGBA32F target, read back as image i.
std::vector<FloatImage> RenderToFloatTargets(ffglex::ShaderProgram& program, int width, int height, int outputs,
                                             const std::vector<TextureInput>& textures = {},
                                             const std::function<void(ffglex::ShaderProgram&)>& setUniforms = {});

// Compiles a program from a vertex and a fragment text; the test fails with the diagnostic
// when it does not compile.
::testing::AssertionResult Compile(ffglex::ShaderProgram& program, const std::string& vertexText,
                                   const std::string& fragmentText);

// A vertex shader for probes: attribute 0 position, attribute 1 texture coordinate passed on
// as `uv` (and as `i_uv` for effect-style code).
extern const char* const kProbeVertexShader;

// The GL state a busy host leaves when it calls a plug-in: a program of its own current, a
// texture of its own on each of the first sixteen units, unit 3 active, its own draw and read
// framebuffers and a viewport. End() unbinds and deletes what Begin() made.
class BusyHostState {
public:
    ::testing::AssertionResult Begin(GLuint drawFramebuffer, GLuint readFramebuffer, int width, int height);
    void End();

private:
    ffglex::ShaderProgram program;
    std::vector<GLuint> textures;
};

// Number of live GL objects of each kind among the first `nameRange` names, counted through
// the GL's own is-object queries.
struct GlObjectCounts {
    int textures = 0, framebuffers = 0, buffers = 0, vertexArrays = 0, programs = 0, shaders = 0, queries = 0;
    bool operator==(const GlObjectCounts& other) const;
};
GlObjectCounts CountGlObjects(GLuint nameRange = 4096);
std::ostream& operator<<(std::ostream& out, const GlObjectCounts& counts);

}  // namespace vyrtest
