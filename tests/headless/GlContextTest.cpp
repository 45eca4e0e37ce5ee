#include "HeadlessTestSupport.h"

#include "headless/GlFunctions.h"
#include "headless/HostFramebuffer.h"

#include <cstdlib>

using namespace headless_tests;

TEST(GlContext, EglGivesACurrentCoreContextOfAtLeast41) {
    std::string error;
    auto context = headless::GlContext::createEgl(error);
    if (!context) GTEST_SKIP() << "no OpenGL 4.1 context available: " << error;
    EXPECT_FALSE(context->isCurrent());
    ASSERT_TRUE(context->makeCurrent()) << context->lastError();
    EXPECT_TRUE(context->isCurrent());
    EXPECT_EQ(headless::currentGlContextToken(), context->token());

    const headless::GlContextDescription description = context->describe();
    EXPECT_EQ(description.backend, "egl");
    EXPECT_TRUE(description.coreProfile);
    EXPECT_GE(description.major * 10 + description.minor, 41) << description.version;
    EXPECT_FALSE(description.renderer.empty());

    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    context->releaseCurrent();
    EXPECT_FALSE(context->isCurrent());
    EXPECT_EQ(headless::currentGlContextToken(), nullptr);
}

// The host reaches GL only through the table of the context current on this thread.
TEST(GlContext, TheHostsGlTableIsTheCurrentContexts) {
    std::string error;
    auto first = headless::GlContext::createEgl(error);
    if (!first) GTEST_SKIP() << "no OpenGL 4.1 context available: " << error;
    auto second = headless::GlContext::createEgl(error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(headless::findCurrentGlContext(), nullptr);
    EXPECT_EQ(headless::findCurrentGl(), nullptr);
    EXPECT_THROW(headless::currentGl("a test"), std::runtime_error);

    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), first.get());
    EXPECT_EQ(headless::findCurrentGl(), &first->gl());
    const headless::GlFunctions& gl = first->gl();
    EXPECT_EQ(&first->gl(), &gl) << "looked up once and kept";
    // Every entry is there, and an entry behaves as the function of that name.
    for (const auto entry : {reinterpret_cast<const void*>(gl.GetIntegerv), reinterpret_cast<const void*>(gl.TexImage2D),
                             reinterpret_cast<const void*>(gl.CheckFramebufferStatus),
                             reinterpret_cast<const void*>(gl.Viewport)})
        EXPECT_NE(entry, nullptr);
    gl.Viewport(1, 2, 3, 4);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(second->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), second.get());
    EXPECT_EQ(headless::findCurrentGl(), &second->gl());
    second->releaseCurrent();
    EXPECT_EQ(headless::findCurrentGl(), nullptr);

    second.reset();
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), first.get()) << "a destroyed context leaves the others findable";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    first->releaseCurrent();
}

TEST(GlContext, TwoContextsUsedInTurnKeepTheirOwnObjects) {
    std::string error;
    auto first = headless::GlContext::createEgl(error);
    if (!first) GTEST_SKIP() << "no OpenGL 4.1 context available: " << error;
    auto second = headless::GlContext::createEgl(error);
    ASSERT_TRUE(second) << error;
    ASSERT_NE(first->token(), second->token());

    ASSERT_TRUE(first->makeCurrent());
    auto firstFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    firstFramebuffer->clear(1.0f, 0.0f, 0.0f, 1.0f);

    ASSERT_TRUE(second->makeCurrent());
    EXPECT_FALSE(first->isCurrent());
    EXPECT_TRUE(second->isCurrent());
    auto secondFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    secondFramebuffer->clear(0.0f, 0.0f, 1.0f, 1.0f);
    const auto blue = secondFramebuffer->readRGBA8();
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Back in the first context its framebuffer still holds red: the objects are separate.
    ASSERT_TRUE(first->makeCurrent());
    const auto red = firstFramebuffer->readRGBA8();
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    firstFramebuffer->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(second->makeCurrent());
    secondFramebuffer->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    second->releaseCurrent();
}

TEST(GlContext, GlxWithoutADisplayFailsWithAReason) {
    std::string error;
    auto context = headless::GlContext::createGlx(error, ":987654");
    EXPECT_FALSE(context);
    EXPECT_NE(error.find("cannot open X display ':987654'"), std::string::npos) << error;
}

TEST(GlContext, GlxOnTheDisplayInDisplayVariable) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server to make a GLX context on";
    std::string error;
    auto context = headless::GlContext::createGlx(error);
    if (!context) GTEST_SKIP() << "the X server gives no OpenGL 4.1 core context: " << error;
    ASSERT_TRUE(context->makeCurrent()) << context->lastError();
    const auto description = context->describe();
    EXPECT_EQ(description.backend, "glx");
    EXPECT_TRUE(description.coreProfile);
    {
        headless::HostFramebuffer framebuffer(2, 2);
        framebuffer.clear(0.0f, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(framebuffer.readRGBA8()[1], 255);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    context->releaseCurrent();
}

TEST(GlContext, BackendNamesParse) {
    headless::GlBackend backend = headless::GlBackend::Egl;
    EXPECT_TRUE(headless::parseGlBackend("glx", backend));
    EXPECT_EQ(backend, headless::GlBackend::Glx);
    EXPECT_TRUE(headless::parseGlBackend("egl", backend));
    EXPECT_EQ(backend, headless::GlBackend::Egl);
    EXPECT_FALSE(headless::parseGlBackend("wgl", backend));
}
