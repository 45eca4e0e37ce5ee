/*
 * Checks how a picture is laid out in a GL texture larger than itself, and what a plug-in handed
 * that texture draws from it. The tests build a texture from a generated gradient, then compare
 * bytes read back from the texture or from a framebuffer with that gradient. Those using the
 * fixture run with a GL context. The rounding helpers need none, and the last test depends on
 * there being none.
 */
#include "HeadlessTestSupport.h"

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

#include <stdexcept>

using namespace headless_tests;

namespace {
class InputTextureTest : public GlTest {};
}  // namespace

// A 20 by 12 picture in a 32 by 16 texture leaves 12 columns of padding to its right and 4 rows
// above it.
TEST_F(InputTextureTest, PictureSitsBottomLeftAndPaddingIsLoud) {
    const auto picture = gradientPicture(20, 12);
    headless::InputTexture texture(picture, 20, 12, 32, 16);
    const FFGLTextureStruct record = texture.record();
    EXPECT_EQ(record.Width, 20u);
    EXPECT_EQ(record.Height, 12u);
    EXPECT_EQ(record.HardwareWidth, 32u);
    EXPECT_EQ(record.HardwareHeight, 16u);
    EXPECT_EQ(record.Handle, texture.handle());

    const auto whole = texture.readHardwareRGBA8();
    ASSERT_EQ(whole.size(), 32u * 16u * 4u);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto* pixel = pixelAt(whole, 32, x, y);
            if (x < 20 && y < 12) {
                // The same x and y address both buffers, but the rows differ in length: 32 pixels
                // in the texture, 20 in the picture.
                const auto* expected = pixelAt(picture, 20, x, y);
                ASSERT_TRUE(std::equal(pixel, pixel + 4, expected)) << "picture pixel " << x << "," << y;
            } else {
                ASSERT_TRUE(std::equal(pixel, pixel + 4, headless::InputTexture::kPaddingColour.begin()))
                    << "padding pixel " << x << "," << y;
            }
        }
    texture.release();
}

// 30 by 17 rounds up to 32 by 32, so 2 columns and 15 rows are padding. A plug-in that sampled the
// whole texture instead of the picture's share would shrink the picture and draw padding, and the
// exact comparison would fail.
TEST_F(InputTextureTest, APluginCopyingThePaddedPictureGetsOnlyThePicture) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    {
        const auto picture = gradientPicture(30, 17);
        auto instance = headless::PluginInstance::create(*library, 30, 17, error);
        ASSERT_TRUE(instance) << error;
        headless::InputTexture texture(picture, 30, 17, headless::roundUpToMultiple(30, 16),
                                       headless::roundUpToMultiple(17, 16));
        EXPECT_EQ(texture.hardwareWidth(), 32u);
        EXPECT_EQ(texture.hardwareHeight(), 32u);
        headless::HostFramebuffer framebuffer(30, 17);
        ASSERT_TRUE(instance->setParameter(1, 20.0f));  // Mode = Copy
        ASSERT_EQ(instance->processFrame(texture, framebuffer), FF_SUCCESS);
        EXPECT_EQ(framebuffer.readRGBA8(), picture);
    }
}

TEST_F(InputTextureTest, UploadReplacesThePictureAndLeavesBindingsAlone) {
    headless::InputTexture texture(gradientPicture(4, 4), 4, 4);
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    // 8 differs from GL's default of 4, so an upload that merely reset the default would be
    // noticed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);

    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    texture.upload(white.data());
    EXPECT_EQ(texture.readHardwareRGBA8(), white);

    // Queried before the clean-up, because deleting a bound texture sets its binding back to 0.
    GLint bound = 0, alignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(GLuint(bound), other);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);
}

// In order: a texture narrower than its picture, a width of zero, a picture of 256 bytes where 8
// by 9 needs 288, and a width of 1048576.
TEST_F(InputTextureTest, OddSizesAreRejected) {
    const auto picture = gradientPicture(8, 8);
    EXPECT_THROW(headless::InputTexture(picture, 8, 8, 4, 8), std::invalid_argument);
    EXPECT_THROW(headless::InputTexture(picture, 0, 8), std::invalid_argument);
    EXPECT_THROW(headless::InputTexture(picture, 8, 9), std::invalid_argument);
    EXPECT_THROW(headless::InputTexture(picture, 8, 8, 1u << 20, 8), std::invalid_argument);
}

TEST(InputTextureSizes, RoundingHelpers) {
    EXPECT_EQ(headless::roundUpToMultiple(1080, 16), 1088u);
    EXPECT_EQ(headless::roundUpToMultiple(1920, 16), 1920u);
    EXPECT_EQ(headless::roundUpToPowerOfTwo(1080), 2048u);
    EXPECT_EQ(headless::roundUpToPowerOfTwo(1024), 1024u);
    EXPECT_EQ(headless::roundUpToPowerOfTwo(1), 1u);
}

// A plain TEST, without the fixture that brings a context. The picture and its size are valid, so
// the runtime_error comes from the missing context, not from the arguments.
TEST(InputTextureWithoutContext, Throws) {
    const auto picture = gradientPicture(2, 2);
    EXPECT_THROW(headless::InputTexture(picture, 2, 2), std::runtime_error);
}
