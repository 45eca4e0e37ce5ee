#include "HeadlessTestSupport.h"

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
