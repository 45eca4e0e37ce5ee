/*
 * Checks how OpenGL contexts are made, made current and released on one thread, and which backends
 * a system offers. The tests use plain TEST instead of the GlTest fixture because currency itself
 * is under test: a new context is not current, so each GL test calls makeCurrent before its first
 * GL call. They compare two views of the same state, the context's own isCurrent and the free
 * lookups of token, context and function table. The only GL functions called directly are
 * glGetError and glGetIntegerv, which opengl32 itself exports, so nothing here needs loadTestGl on
 * Windows.
 */
#include "HeadlessTestSupport.h"

#include "headless/gl/CurrentGl.h"
#include "headless/gl/HostFramebuffer.h"

#include <cstdlib>

using namespace headless_tests;

TEST(GlContext, TheDefaultBackendGivesACurrentCoreContextOfAtLeast41) {
    std::string error;
    auto context = headless::GlContext::createDefault(error);
    // Both forms of the macro return from the test, so the lines below may use the context without
    // another null check.
    if (!context) HEADLESS_NO_GL_CONTEXT(error);
    EXPECT_FALSE(context->isCurrent());
    ASSERT_TRUE(context->makeCurrent()) << context->lastError();
    EXPECT_TRUE(context->isCurrent());
    EXPECT_EQ(headless::currentGlContextToken(), context->token());

    const headless::GlContextDescription description = context->describe();
    EXPECT_EQ(description.backend, headless::glBackendName(headless::defaultGlBackend()));
    EXPECT_TRUE(description.coreProfile);
    // Major and minor are folded into one number to compare them together: 4.1 gives 41 and 4.6
    // gives 46, while 3.3 gives 33 and fails.
    EXPECT_GE(description.major * 10 + description.minor, 41) << description.version;
    EXPECT_FALSE(description.renderer.empty());

    // Must come before releaseCurrent, since glGetError has a meaning only while a context is
    // current.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    context->releaseCurrent();
    EXPECT_FALSE(context->isCurrent());
    EXPECT_EQ(headless::currentGlContextToken(), nullptr);
}

// The host reaches GL only through the table of the context current on this thread.
TEST(GlContext, TheHostsGlTableIsTheCurrentContexts) {
    std::string error;
    auto first = headless::GlContext::createDefault(error);
    if (!first) HEADLESS_NO_GL_CONTEXT(error);
    // Once the first context could be made, failing to make a second is an error and no longer a
    // reason to skip.
    auto second = headless::GlContext::createDefault(error);
    ASSERT_TRUE(second) << error;
    // Two contexts exist but neither is current. The find functions answer null in that case,
    // while currentGl throws.
    EXPECT_EQ(headless::findCurrentGlContext(), nullptr);
    EXPECT_EQ(headless::findCurrentGl(), nullptr);
    EXPECT_THROW(headless::currentGl("a test"), std::runtime_error);

    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), first.get());
    EXPECT_EQ(headless::findCurrentGl(), &first->gl());
    const headless::GlFunctions& gl = first->gl();
    // Compares addresses: a second call to gl() must return the same table, so a reference kept by
    // a caller goes on naming the table in use.
    EXPECT_EQ(&first->gl(), &gl) << "looked up once and kept";
    // Every entry is there, and an entry behaves as the function of that name.
    for (const auto entry : {reinterpret_cast<const void*>(gl.GetIntegerv), reinterpret_cast<const void*>(gl.TexImage2D),
                             reinterpret_cast<const void*>(gl.CheckFramebufferStatus),
                             reinterpret_cast<const void*>(gl.Viewport)})
        EXPECT_NE(entry, nullptr);
    // Set through the table and read back through the directly linked glGetIntegerv, which proves
    // that both reach the same context. Four different values would show up swapped arguments.
    gl.Viewport(1, 2, 3, 4);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));

    // The first context is not released beforehand: making another one current replaces it on this
    // thread, and the lookups must follow.
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), second.get());
    EXPECT_EQ(headless::findCurrentGl(), &second->gl());
    second->releaseCurrent();
    EXPECT_EQ(headless::findCurrentGl(), nullptr);

    // Destroyed while not current. The lookup must still find the first context afterwards.
    second.reset();
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(headless::findCurrentGlContext(), first.get()) << "a destroyed context leaves the others findable";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    first->releaseCurrent();
}

TEST(GlContext, TwoContextsUsedInTurnKeepTheirOwnObjects) {
    std::string error;
    auto first = headless::GlContext::createDefault(error);
    if (!first) HEADLESS_NO_GL_CONTEXT(error);
    auto second = headless::GlContext::createDefault(error);
    ASSERT_TRUE(second) << error;
    // If both tokens were the same, the checks below could not tell two contexts from one.
    ASSERT_NE(first->token(), second->token());

    ASSERT_TRUE(first->makeCurrent());
    // Held by pointer and released by hand further down, because GL names belong to a context:
    // each framebuffer has to be released while its own context is current.
    auto firstFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    firstFramebuffer->clear(1.0f, 0.0f, 0.0f, 1.0f);

    ASSERT_TRUE(second->makeCurrent());
    EXPECT_FALSE(first->isCurrent());
    EXPECT_TRUE(second->isCurrent());
    auto secondFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    secondFramebuffer->clear(0.0f, 0.0f, 1.0f, 1.0f);
    const auto blue = secondFramebuffer->readRGBA8();
    // Byte 0 is red and byte 2 is blue, so the pair tells this framebuffer's blue from the red
    // cleared in the other context.
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Back in the first context its framebuffer still holds red: the objects are separate.
    ASSERT_TRUE(first->makeCurrent());
    const auto red = firstFramebuffer->readRGBA8();
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    // Released before switching away. Framebuffer names are not shared between contexts, so
    // deleting this one with the second context current would miss it or hit an object of the same
    // number there.
    firstFramebuffer->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(second->makeCurrent());
    secondFramebuffer->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    second->releaseCurrent();
}

// Making a context (WGL makes a temporary one current to do it) leaves the current one current.
TEST(GlContext, MakingAContextLeavesTheCurrentOneCurrent) {
    std::string error;
    auto first = headless::GlContext::createDefault(error);
    if (!first) HEADLESS_NO_GL_CONTEXT(error);
    ASSERT_TRUE(first->makeCurrent()) << first->lastError();
    // Made while the first context is current. The token check below asks the system's view as
    // well as the object's own.
    auto second = headless::GlContext::createDefault(error);
    ASSERT_TRUE(second) << error;
    EXPECT_TRUE(first->isCurrent());
    EXPECT_EQ(headless::currentGlContextToken(), first->token());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    first->releaseCurrent();

    // The opposite starting point: with nothing current before, creation must not leave its new
    // context current.
    auto third = headless::GlContext::createDefault(error);
    ASSERT_TRUE(third) << error;
    EXPECT_EQ(headless::currentGlContextToken(), nullptr) << "none was current, none is";
}

// What one system is expected to offer. The order of the list matters, as the test wants the
// default backend at its front.
struct SystemBackends {
    const char* system;
    headless::GlBackend defaultBackend;
    std::vector<headless::GlBackend> all;
};

TEST(GlContext, EachSystemHasItsOwnBackendsAndDefault) {
#ifdef _WIN32
    const SystemBackends expected = {"Windows", headless::GlBackend::Wgl, {headless::GlBackend::Wgl}};
#else
    // Taken by every build that is not Windows. The comparison is exact, so adding or reordering a
    // backend means changing this list too.
    const SystemBackends expected = {"Linux", headless::GlBackend::Egl, {headless::GlBackend::Egl, headless::GlBackend::Glx}};
#endif
    EXPECT_EQ(headless::defaultGlBackend(), expected.defaultBackend) << expected.system;
    EXPECT_EQ(headless::systemGlBackends(), expected.all) << expected.system;
    EXPECT_EQ(headless::systemGlBackends().front(), headless::defaultGlBackend()) << "the default comes first";
}

// A backend that this system lacks, with the whole error text expected for it.
struct ForeignBackendCase {
    const char* name;
    headless::GlBackend backend;
    const char* message;
};

// Asking for another system's backend answers no context and says why, through every way in.
TEST(GlContext, AnotherSystemsBackendIsRefusedWithAReason) {
#ifdef _WIN32
    const ForeignBackendCase cases[] = {
        {"egl", headless::GlBackend::Egl, "cannot create an OpenGL context with egl: the egl backend exists only on Linux"},
        {"glx", headless::GlBackend::Glx, "cannot create an OpenGL context with glx: the glx backend exists only on Linux"},
    };
#else
    const ForeignBackendCase cases[] = {
        {"wgl", headless::GlBackend::Wgl, "cannot create an OpenGL context with wgl: the wgl backend exists only on Windows"},
    };
#endif
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh string for each case, so a message left by the case before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(headless::GlContext::create(test.backend, error));
        EXPECT_EQ(error, test.message);
    }
#ifdef _WIN32
    // The factories named after a backend must refuse with the same words as create, so the
    // messages are taken from the table above. The display given to createGlx makes no difference
    // to the answer.
    std::string error;
    EXPECT_FALSE(headless::GlContext::createEgl(error));
    EXPECT_EQ(error, cases[0].message);
    EXPECT_FALSE(headless::GlContext::createGlx(error, ":0"));
    EXPECT_EQ(error, cases[1].message);
#else
    std::string error;
    EXPECT_FALSE(headless::GlContext::createWgl(error));
    EXPECT_EQ(error, cases[0].message);
#endif
}

#ifndef _WIN32
// Names a display that is not expected to exist, so opening it fails before any context is made.
// Only the part of the message naming the display is compared.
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
    // Skips instead of failing: a display may be set whose server cannot give the context, and
    // that says nothing about the code under test.
    if (!context) GTEST_SKIP() << "the X server gives no OpenGL 4.1 core context: " << error;
    ASSERT_TRUE(context->makeCurrent()) << context->lastError();
    const auto description = context->describe();
    EXPECT_EQ(description.backend, "glx");
    EXPECT_TRUE(description.coreProfile);
    {
        // The inner block destroys the framebuffer while the context is still current, ahead of
        // the error check and the release.
        headless::HostFramebuffer framebuffer(2, 2);
        framebuffer.clear(0.0f, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(framebuffer.readRGBA8()[1], 255);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    context->releaseCurrent();
}

#endif

TEST(GlContext, BackendNamesParse) {
    for (const headless::GlBackend named : {headless::GlBackend::Egl, headless::GlBackend::Glx, headless::GlBackend::Wgl}) {
        // Starts from a backend other than the expected one, so a parse that returns true without
        // writing its result is caught: Egl starts as Glx, the other two start as Egl.
        headless::GlBackend backend = named == headless::GlBackend::Egl ? headless::GlBackend::Glx : headless::GlBackend::Egl;
        EXPECT_TRUE(headless::parseGlBackend(headless::glBackendName(named), backend)) << headless::glBackendName(named);
        EXPECT_EQ(backend, named);
    }
    EXPECT_STREQ(headless::glBackendName(headless::GlBackend::Egl), "egl");
    EXPECT_STREQ(headless::glBackendName(headless::GlBackend::Glx), "glx");
    EXPECT_STREQ(headless::glBackendName(headless::GlBackend::Wgl), "wgl");
    headless::GlBackend backend = headless::GlBackend::Egl;
    // Names must match exactly: upper case, a trailing space and the empty string are all refused,
    // and a refusal leaves the output argument untouched.
    for (const char* unknown : {"", "vulkan", "EGL", "wgl "}) EXPECT_FALSE(headless::parseGlBackend(unknown, backend)) << unknown;
    EXPECT_EQ(backend, headless::GlBackend::Egl) << "left as it was";
}
