/*
 * Checks that pictures keep their orientation, pixels and path names through saving and loading,
 * that failures come back as false with a message, and that the in-place pixel helpers compute
 * what they should. Pictures are bottom-up in memory and top-down in the file, so savePng and
 * loadImage must each turn the rows over. The tests run on the CPU alone, with files kept in a
 * ScratchFolder that is removed at the end.
 */
#include "HeadlessTestSupport.h"

#include "headless/media/ImageIO.h"

#include <fstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace headless_tests;

TEST(ImageIO, SavedFilesHaveThePictureTopAtTheTop) {
    ScratchFolder folder;
    headless::Image image;
    image.width = 2;
    image.height = 2;
    // Bottom-up in memory: first row (bottom) red, second row (top) blue.
    image.rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string error;
    const std::string path = folder.file("orientation.png");
    ASSERT_TRUE(headless::savePng(path, image, error)) << error;

    int width = 0, height = 0, channels = 0;
    // Read with stb directly, not with loadImage: if saving and loading both forgot to flip, a
    // round trip would still look right.
    stbi_uc* file = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file[2], 255);  // first row of the file, the top, is blue
    EXPECT_EQ(file[0], 0);
    // A row is 2 pixels of 4 bytes, so byte 8 is the red of the second row's first pixel.
    EXPECT_EQ(file[8], 255);  // second row of the file is red
    stbi_image_free(file);

    headless::Image loaded;
    ASSERT_TRUE(headless::loadImage(path, loaded, error)) << error;
    EXPECT_EQ(loaded.width, 2u);
    EXPECT_EQ(loaded.height, 2u);
    EXPECT_EQ(loaded.rgba, image.rgba);
}

// Paths are UTF-8 on every system, in folder and file names alike.
TEST(ImageIO, SavesAndLoadsUnderANonAsciiPath) {
    ScratchFolder folder;
    // The folder has to exist first, because savePng does not create missing folders, as a later
    // test shows.
    std::filesystem::create_directories(std::filesystem::u8path(folder.file(u8"Übung ✓")));
    const std::string path = folder.file(u8"Übung ✓/Bild ö.png");
    headless::Image image;
    image.width = 1;
    image.height = 2;
    image.rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    std::string error;
    ASSERT_TRUE(headless::savePng(path, image, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(path)));
    headless::Image loaded;
    ASSERT_TRUE(headless::loadImage(path, loaded, error)) << error;
    EXPECT_EQ(loaded.rgba, image.rgba);
}

TEST(ImageIO, MissingAndBrokenFilesAreReported) {
    ScratchFolder folder;
    headless::Image image;
    std::string error;
    EXPECT_FALSE(headless::loadImage(folder.file("absent.png"), image, error));
    EXPECT_NE(error.find("absent.png"), std::string::npos) << error;

    const std::string broken = folder.file("broken.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // loadImage opens the file.
    std::ofstream(broken) << "not a picture";
    EXPECT_FALSE(headless::loadImage(broken, image, error));
    EXPECT_NE(error.find("cannot read image"), std::string::npos) << error;

    headless::Image empty;
    // An image without width, height or pixels is refused and no picture is written.
    EXPECT_FALSE(headless::savePng(folder.file("empty.png"), empty, error));
    headless::Image small;
    small.width = small.height = 1;
    small.rgba = {1, 2, 3, 4};
    EXPECT_FALSE(headless::savePng(folder.file("no/such/folder/out.png"), small, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(ImageIO, PremultiplyAndBack) {
    // Three pixels: half transparent, opaque and fully transparent. In the first, green becomes
    // 128 x 128 / 255 = 64.25, stored as 64.
    std::vector<std::uint8_t> pixels = {255, 128, 0, 128, 200, 100, 50, 255, 9, 9, 9, 0};
    headless::premultiplyAlpha(pixels);
    EXPECT_EQ(pixels[0], 128);
    EXPECT_EQ(pixels[1], 64);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(pixels[4], 200);  // opaque pixels are unchanged
    EXPECT_EQ(pixels[8], 0);    // transparent pixels lose their colour
    headless::unpremultiplyAlpha(pixels);
    EXPECT_EQ(pixels[0], 255);
    // Rounding loses a little on the way: 64 x 255 / 128 = 127.5, so the result may be one off
    // from 128.
    EXPECT_NEAR(pixels[1], 128, 1);
    EXPECT_EQ(pixels[4], 200);
    // With alpha 0 the colour cannot be recovered, and dividing by it has to be avoided, so the
    // pixel stays black.
    EXPECT_EQ(pixels[8], 0);
    EXPECT_EQ(pixels[11], 0);
}

TEST(ImageIO, FlipRowsSwapsTopAndBottom) {
    std::vector<std::uint8_t> pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // One pixel wide and three high: the outer rows change places and the middle row of an odd
    // height stays where it is.
    headless::flipRows(pixels, 1, 3);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}
