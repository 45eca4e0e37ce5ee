/*
 * Supports GL tests that run in the test process. The fixture makes a context current before the
 * test body and checks for leftover GL errors after it. In between, a test builds input textures,
 * compiles a program and draws it into scratch float targets whose pixels come back as plain
 * vectors. Other helpers put the context into a crowded state like a host's, or count live objects
 * so that two moments can be compared. The GL helpers act on whichever context is current, so they
 * need a successful SetUp first.
 */
#include "GlTestSupport.h"

#include <cstring>
#include <ostream>

#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "TestPlatform.h"
#include "host/GlEntryPoints.h"

namespace vyrtest {

const char* const kProbeVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
out vec2 i_uv;
void main()
{
    gl_Position = vPosition;
    uv = vUV;
    i_uv = vUV;
}
)";

namespace {
// Where no context can be made, a GL test is skipped with the reason on Linux (a machine
// without Mesa's EGL). On Windows it fails instead: WGL is always there (under Wine too, on an
// X display), so no context means a broken backend, and a run whose GL tests were skipped
// would prove nothing.
#if defined(_WIN32)
constexpr bool kGlRequired = true;
#else
constexpr bool kGlRequired = false;
#endif
}  // namespace

void GlTest::SetUp() {
    std::string error;
    context = headless::GlContext::createDefault(error);
    PinGlDriverLibraries();
    if (!context) {
        // FAIL() and GTEST_SKIP() both return from SetUp, so the lines below never see a null
        // context, and googletest then leaves out the test body.
        if (kGlRequired) FAIL() << "no OpenGL 4.1 core context: " << error;
        GTEST_SKIP() << "no OpenGL 4.1 core context on this machine: " << error;
    }
    if (!context->makeCurrent()) {
        if (kGlRequired) FAIL() << "cannot make the GL context current: " << context->lastError();
        GTEST_SKIP() << "cannot make the GL context current: " << context->lastError();
    }
    ASSERT_TRUE(host::EnsureGlEntryPoints()) << "GL entry points missing";
    // GL keeps error flags until they are read, and there may be several. One left from setup
    // would otherwise be charged to the test in TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown() {
    // googletest calls TearDown even after SetUp skipped or failed, so the context may be null or
    // not current here, and glGetError needs a current one.
    if (!context || !context->isCurrent()) return;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->releaseCurrent();
}

GLuint CreateFloatTexture(int width, int height, const std::vector<float>& rgba, GLenum internalFormat,
                          GLenum filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
    // An empty `rgba` only allocates storage, with undefined contents. Otherwise GL reads width *
    // height * 4 floats without knowing the vector's length, so a shorter one would be read past
    // its end.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, GL_FLOAT,
                 rgba.empty() ? nullptr : rgba.data());
    // Only level 0 exists, and GL's default minifying filter expects mipmaps, which would leave
    // the texture incomplete. `filter` must therefore be GL_NEAREST or GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The caller owns the texture and has to delete it.
    return texture;
}

GLuint CreateSolidTexture(int width, int height, std::array<float, 4> colour, GLenum internalFormat, GLenum filter) {
    std::vector<float> rgba(static_cast<std::size_t>(width) * height * 4);
    // The index modulo 4 picks the channel: i = 6 is texel 1, channel 2, so it takes colour[2].
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = colour[i % 4];
    return CreateFloatTexture(width, height, rgba, internalFormat, filter);
}

FloatImage RenderToFloat(ffglex::ShaderProgram& program, int width, int height, const std::vector<TextureInput>& textures,
                         const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    // With one output the vector holds exactly one image, which is moved out before the temporary
    // vector is destroyed.
    return std::move(RenderToFloatTargets(program, width, height, 1, textures, setUniforms).front());
}

std::vector<FloatImage> RenderToFloatTargets(ffglex::ShaderProgram& program, int width, int height, int outputs,
                                             const std::vector<TextureInput>& textures,
                                             const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    // The images get their full size here because glReadPixels later writes straight into them; a
    // 4 x 2 target needs 32 floats.
    std::vector<FloatImage> images(static_cast<std::size_t>(outputs));
    for (FloatImage& image : images) {
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
    }

    std::vector<GLuint> targets(static_cast<std::size_t>(outputs), 0);
    std::vector<GLenum> attachments;
    glGenTextures(outputs, targets.data());
    for (GLuint target : targets) {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    ffglex::ScreenQuad quad;
    quad.Initialise();
    {
        // The scoped bindings end with this block, before the framebuffer and textures they refer
        // to are deleted.
        ffglex::ScopedFBOBinding fbo(framebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
        for (int i = 0; i < outputs; ++i) {
            attachments.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachments.back(), GL_TEXTURE_2D, targets[i], 0);
        }
        // Without this a framebuffer object draws to attachment 0 alone. Entry i of the list
        // routes fragment output i to attachment i.
        glDrawBuffers(outputs, attachments.data());  // state of the scratch framebuffer only
        ffglex::ScopedViewport viewport(0, 0, width, height);
        ffglex::ScopedShaderBinding shader(program.GetGLID());
        // Each binding must last until the draw, so the vector keeps them alive to the end of the
        // block.
        std::vector<std::unique_ptr<ffglex::ScopedTextureBinding>> bindings;
        for (std::size_t unit = 0; unit < textures.size(); ++unit) {
            bindings.push_back(std::make_unique<ffglex::ScopedTextureBinding>(
                GL_TEXTURE0 + static_cast<GLenum>(unit), GL_TEXTURE_2D, textures[unit].texture));
            program.Set(textures[unit].sampler, static_cast<int>(unit));
        }
        // Runs with the program current and the samplers already set, so a value set here wins.
        // Calling an empty std::function would throw, hence the test.
        if (setUniforms) setUniforms(program);
        glClearColor(0, 0, 0, 0);
        // New texture storage is undefined, so this makes pixels the program discards read as
        // zero. It clears every enabled draw buffer, so it must follow glDrawBuffers.
        glClear(GL_COLOR_BUFFER_BIT);
        quad.Draw();
        for (int i = 0; i < outputs; ++i) {
            // glReadPixels reads one colour buffer at a time, so each attachment is selected in
            // turn.
            glReadBuffer(attachments[i]);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, images[i].pixels.data());
        }
    }
    quad.Release();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(outputs, targets.data());
    return images;
}

::testing::AssertionResult Compile(ffglex::ShaderProgram& program, const std::string& vertexText,
                                   const std::string& fragmentText) {
    ::testing::internal::CaptureStdout();
    const bool compiled = program.Compile(vertexText, "", fragmentText);
    // Fetched on success too, because googletest allows only one stdout capture at a time and an
    // open one would break the next call.
    const std::string diagnostics = ::testing::internal::GetCapturedStdout();
    if (compiled) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "program did not compile:\n" << diagnostics;
}

bool GlObjectCounts::operator==(const GlObjectCounts& o) const {
    return textures == o.textures && framebuffers == o.framebuffers && buffers == o.buffers &&
           vertexArrays == o.vertexArrays && programs == o.programs && shaders == o.shaders && queries == o.queries;
}

::testing::AssertionResult BusyHostState::Begin(GLuint drawFramebuffer, GLuint readFramebuffer, int width,
                                               int height) {
    ::testing::AssertionResult compiled =
        Compile(program, kProbeVertexShader,
                "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n");
    if (!compiled) return compiled;
    textures.assign(16, 0);
    glGenTextures(16, textures.data());
    for (int unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // glGenTextures only reserves names; the first bind creates the objects, and only then
        // does glIsTexture count them.
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    glActiveTexture(GL_TEXTURE3);
    glUseProgram(program.GetGLID());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glViewport(0, 0, width, height);
    return ::testing::AssertionSuccess();
}

void BusyHostState::End() {
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    // Deleting a texture also unbinds it from every unit of the current context, so no loop over
    // the units is needed.
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    // Leaves nothing to delete twice if End() is called again.
    textures.clear();
    program.Release();
}

GlObjectCounts CountGlObjects(GLuint nameRange) {
    GlObjectCounts counts;
    // Kinds are tested separately because most have their own name space: name 5 can be a texture
    // and a buffer at once and counts in both. Objects named above `nameRange` are missed.
    for (GLuint name = 1; name <= nameRange; ++name) {
        counts.textures += glIsTexture(name) ? 1 : 0;
        counts.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        counts.buffers += glIsBuffer(name) ? 1 : 0;
        counts.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        counts.programs += glIsProgram(name) ? 1 : 0;
        counts.shaders += glIsShader(name) ? 1 : 0;
        counts.queries += glIsQuery(name) ? 1 : 0;
    }
    return counts;
}

std::ostream& operator<<(std::ostream& out, const GlObjectCounts& c) {
    return out << "{textures " << c.textures << ", framebuffers " << c.framebuffers << ", buffers " << c.buffers
               << ", vertex arrays " << c.vertexArrays << ", programs " << c.programs << ", shaders " << c.shaders
               << ", queries " << c.queries << "}";
}

}  // namespace vyrtest
