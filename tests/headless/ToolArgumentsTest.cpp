/*
 * Checks how WIDTHxHEIGHT sizes are parsed and output frames are named, including the input each
 * must refuse.
 */
#include "headless/media/OutputPath.h"
#include "headless/session/SizeArgument.h"

#include <gtest/gtest.h>

TEST(SizeArgument, ParsesWidthByHeight) {
    ffglhost::PixelSize size;
    std::string error;
    ASSERT_TRUE(ffglhost::parseSize("1920x1080", size, error)) << error;
    EXPECT_EQ(size.width, 1920u);
    EXPECT_EQ(size.height, 1080u);
    // A capital X also separates, and the values of the earlier parse are overwritten.
    ASSERT_TRUE(ffglhost::parseSize("7X3", size, error)) << error;
    EXPECT_EQ(size.width, 7u);
}

TEST(SizeArgument, RejectsOddSizes) {
    ffglhost::PixelSize size;
    std::string error;
    // Zero on either axis, a sign, a third number, inner spaces and a width of 20000 all fail.
    for (const char* text : {"", "1920", "0x10", "10x0", "-4x4", "4x4x4", "axb", "20000x10", "12 x 4"}) {
        EXPECT_FALSE(ffglhost::parseSize(text, size, error)) << text;
        EXPECT_NE(error.find("WIDTHxHEIGHT"), std::string::npos) << error;
    }
}

TEST(OutputPath, PatternsAndNumberingSuffixes) {
    EXPECT_EQ(ffglhost::outputPathForFrame("out_%04d.png", 7, 10), "out_0007.png");
    EXPECT_EQ(ffglhost::outputPathForFrame("frame%d.png", 12, 20), "frame12.png");
    // A single frame keeps the plain name; below, with five frames, frame 3 gets _0003 before the
    // extension.
    EXPECT_EQ(ffglhost::outputPathForFrame("out.png", 0, 1), "out.png");
    EXPECT_EQ(ffglhost::outputPathForFrame("dir.v2/out.png", 3, 5), "dir.v2/out_0003.png");
    // The dot in dir.v2 is no extension, so the suffix goes last.
    EXPECT_EQ(ffglhost::outputPathForFrame("dir.v2/out", 3, 5), "dir.v2/out_0003");
    EXPECT_EQ(ffglhost::outputPathForFrame("100%%_%d.png", 1, 2), "100%_1.png");
    // An escaped percent is no frame number, so the suffix is still added.
    EXPECT_EQ(ffglhost::outputPathForFrame("100%%.png", 1, 2), "100%_0001.png");
}

TEST(OutputPath, RejectsOtherPercentUses) {
    std::string error;
    EXPECT_TRUE(ffglhost::validateOutputPattern("a_%03d.png", error));
    EXPECT_FALSE(ffglhost::validateOutputPattern("a_%s.png", error));
    EXPECT_FALSE(ffglhost::validateOutputPattern("a_%d_%d.png", error));
    EXPECT_FALSE(ffglhost::validateOutputPattern("a_%", error));
    EXPECT_FALSE(ffglhost::validateOutputPattern("", error));
}
