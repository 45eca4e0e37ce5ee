/*
 * Checks that the host's framebuffer clears and reads back its pixels without disturbing the GL
 * state around it, keeps float values unclamped, refuses unusable sizes and can be released early.
 * Each test runs in the fresh context of GlTest, whose TearDown also catches GL errors left by the
 * framebuffer.
 */
#include "HeadlessTestSupport.h"

#include "headless/gl/HostFramebuffer.h"

#include <stdexcept>

using namespace headless_tests;

namespace {
class HostFramebufferTest : public GlTest {};
}  // namespace

TEST_F(HostFramebufferTest, ClearAndReadLeaveStateAsFound) {
    headless::HostFramebuffer framebuffer(3, 5);
    EXPECT_NE(framebuffer.fbo(), 0u);
    EXPECT_NE(framebuffer.colourTexture(), 0u);

    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    // Each setting here would spoil a careless implementation: the scissor would limit the clear
    // to one pixel, and an alignment of 8 would pad rows of 3 x 4 = 12 bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    framebuffer.clear(0.0f, 1.0f, 0.0f, 1.0f);
    const auto pixels = framebuffer.readRGBA8();
    ASSERT_EQ(pixels.size(), 3u * 5u * 4u);
    // The last pixel, column 2 of row 4, lies far outside the scissor box.
    const auto* last = pixelAt(pixels, 3, 2, 4);
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 255);  // the whole framebuffer, scissor notwithstanding

    GLfloat clearColour[4] = {};
    GLint alignment = 0, draw = -1, read = -1;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_FLOAT_EQ(clearColour[0], 0.1f);
    EXPECT_FLOAT_EQ(clearColour[3], 0.4f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(draw, 0);
    EXPECT_EQ(read, 0);

    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(HostFramebufferTest, FloatFormatKeepsValuesOutsideZeroToOne) {
    headless::HostFramebuffer framebuffer(2, 2, headless::FramebufferFormat::RGBA32F);
    // A normalised format would clamp 2.5 to 1 and -1 to 0.
    framebuffer.clear(2.5f, -1.0f, 0.25f, 1.0f);
    const auto pixels = framebuffer.readFloat();
    EXPECT_FLOAT_EQ(pixels[0], 2.5f);
    EXPECT_FLOAT_EQ(pixels[1], -1.0f);
    EXPECT_FLOAT_EQ(pixels[2], 0.25f);
    const FFGLTextureStruct asInput = framebuffer.asInput();
    EXPECT_EQ(asInput.Handle, framebuffer.colourTexture());
    EXPECT_EQ(asInput.HardwareWidth, 2u);
}

TEST_F(HostFramebufferTest, OddSizesAreRejected) {
    EXPECT_THROW(headless::HostFramebuffer(0, 4), std::invalid_argument);
    // 1u << 20 is 1048576 pixels high, the too-large case beside the zero width above.
    EXPECT_THROW(headless::HostFramebuffer(4, 1u << 20), std::invalid_argument);
}

TEST_F(HostFramebufferTest, ReleaseIsIdempotent) {
    headless::HostFramebuffer framebuffer(2, 2);
    framebuffer.release();
    framebuffer.release();
    EXPECT_EQ(framebuffer.fbo(), 0u);
    // Reading after release throws instead of reading whatever framebuffer is bound.
    EXPECT_THROW(framebuffer.readRGBA8(), std::logic_error);
}
