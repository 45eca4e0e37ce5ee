// ffglhost render end to end: round trips through the pass-through plug-in (pictures,
// sequences and videos, with and without a padded hardware size), keyframes, contact
// sheets and interrupts.
#include "RenderToolSupport.h"

#include <chrono>
#include <thread>

using namespace headless_tests;

namespace {

// Runs the built tool on small generated pictures and clips and checks the files it writes. Most
// tests use the pass-through plug-in, so the output should match the input, exactly for opaque PNG
// pixels and within limits for video; the keyframe and contact sheet tests use the test plug-in,
// whose Clear mode makes the red level readable from a pixel. Each test makes its input, runs the
// tool, requires exit code 0 and only then loads the result. The last test instead interrupts a
// long run and checks what remains. All inputs share the size set here.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;

class RenderToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        if (!ffglhost::programAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    }

    std::string picture(const std::string& name, bool withAlpha = false) {
        headless::Image image;
        image.width = kWidth;
        image.height = kHeight;
        image.rgba = gradientPicture(kWidth, kHeight);
        // Pixels 0, 3, 6 and so on become fully transparent and the rest opaque, so both kinds lie
        // side by side throughout the picture.
        if (withAlpha)
            for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = (i / 4) % 3 == 0 ? 0 : 255;
        std::string error;
        const std::string path = folder_.file(name);
        EXPECT_TRUE(headless::savePng(path, image, error)) << error;
        return path;
    }

    std::string syntheticClip(const std::string& name, const std::string& background = "textured") {
        const std::string path = folder_.file(name);
        // The size repeats kWidth and kHeight as text, and decodeVideo() is called with those
        // constants, so they must change together. The file name decides what is made: one video
        // or, with a pattern such as %03d, numbered pictures.
        const ToolRun run = runFfglhost({"synth", "-o", path, "-s", "160x90", "-n", "8", "--people", "2", "--seed", "4",
                                         "--background", background, "-q"});
        EXPECT_EQ(run.exitCode, 0) << run.all();
        return path;
    }

    ScratchFolder folder_;
};

TEST_F(RenderToolTest, PngRoundTripIsExactWithAndWithoutPadding) {
    const std::string input = picture("in.png");
    headless::Image original;
    std::string error;
    ASSERT_TRUE(headless::loadImage(input, original, error));
    // 90 is not a multiple of 16 and neither side is a power of two, so a padded size would really
    // differ from the picture's; the padding must not show in the result.
    for (const std::string padding : {"none", "16", "pow2"}) {
        const std::string output = folder_.file("out_" + padding + ".png");
        const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", input, "-o", output, "--pad-to", padding});
        ASSERT_EQ(run.exitCode, 0) << run.all();
        headless::Image rendered;
        ASSERT_TRUE(headless::loadImage(output, rendered, error)) << error;
        EXPECT_EQ(rendered.rgba, original.rgba) << "padding " << padding;
    }
}

TEST_F(RenderToolTest, TransparencySurvivesAPngRoundTrip) {
    const std::string input = picture("alpha.png", true);
    const std::string output = folder_.file("alpha_out.png");
    const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", input, "-o", output, "--pad"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    headless::Image original, rendered;
    std::string error;
    ASSERT_TRUE(headless::loadImage(input, original, error));
    ASSERT_TRUE(headless::loadImage(output, rendered, error));
    // Alpha is 0 or 255, so premultiplying loses nothing but the colour of transparent pixels.
    for (std::size_t i = 0; i < original.rgba.size(); i += 4) {
        ASSERT_EQ(rendered.rgba[i + 3], original.rgba[i + 3]);
        if (original.rgba[i + 3] == 255) {
            // The end pointer is the alpha byte and is not compared, so this checks red, green and
            // blue.
            ASSERT_TRUE(std::equal(&rendered.rgba[i], &rendered.rgba[i + 3], &original.rgba[i])) << "pixel " << i / 4;
        }
    }
}

TEST_F(RenderToolTest, VideoRoundTripStaysWithinCodecTolerance) {
    const std::string input = syntheticClip("clip.mp4");
    // The baseline is the decoded input clip, not the pictures it was made from, so only the loss
    // of the second encoding counts.
    const auto original = decodeVideo(input, kWidth, kHeight);
    // decodeVideo() returns nothing when ffmpeg fails to start; without this check the loops below
    // could compare no frames and pass.
    ASSERT_EQ(original.size(), 8u);
    for (const std::string padding : {"none", "pow2"}) {
        const std::string output = folder_.file("out_" + padding + ".mp4");
        const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", input, "-o", output, "--pad-to", padding});
        ASSERT_EQ(run.exitCode, 0) << run.all();
        EXPECT_NE(run.output.find("8 frames"), std::string::npos) << run.output;
        const auto rendered = decodeVideo(output, kWidth, kHeight);
        ASSERT_EQ(rendered.size(), original.size());
        for (std::size_t f = 0; f < rendered.size(); ++f) {
            const PixelDifference difference = compareChannels(rendered[f], original[f], 0, 3);
            EXPECT_LT(difference.mean, 2.0) << "frame " << f << " padding " << padding;
        }
    }
}

TEST_F(RenderToolTest, AlphaVideoKeepsItsMatteThroughProRes) {
    const std::string input = syntheticClip("people.mov", "transparent");
    const auto original = decodeVideo(input, kWidth, kHeight);
    ASSERT_EQ(original.size(), 8u);
    const std::string output = folder_.file("people_out.mov");
    const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", input, "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const auto rendered = decodeVideo(output, kWidth, kHeight);
    ASSERT_EQ(rendered.size(), original.size());
    for (std::size_t f = 0; f < rendered.size(); ++f) {
        EXPECT_LT(compareChannels(rendered[f], original[f], 3, 1).mean, 0.5) << "alpha, frame " << f;
        // The mean alone could hide a few badly wrong pixels: 28 of the 14400 off by 255 average
        // only 0.496. The limit of 4 on the largest difference catches them.
        EXPECT_LE(compareChannels(rendered[f], original[f], 3, 1).largest, 4) << "alpha, frame " << f;
    }
}

TEST_F(RenderToolTest, SequenceInGivesSequenceOut) {
    const std::string clip = syntheticClip("seq_%03d.png");
    const std::string output = folder_.file("done_%03d.png");
    const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", clip, "-o", output, "--pad"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    for (int frame = 0; frame < 8; ++frame) {
        char in[32], out[32];
        std::snprintf(in, sizeof in, "seq_%03d.png", frame);
        std::snprintf(out, sizeof out, "done_%03d.png", frame);
        headless::Image original, rendered;
        std::string error;
        ASSERT_TRUE(headless::loadImage(folder_.file(in), original, error)) << error;
        ASSERT_TRUE(headless::loadImage(folder_.file(out), rendered, error)) << error;
        ASSERT_EQ(original.rgba.size(), rendered.rgba.size());
        // Straight alpha comes back exactly where the picture is opaque; alpha everywhere.
        for (std::size_t i = 0; i < original.rgba.size(); i += 4) {
            ASSERT_EQ(rendered.rgba[i + 3], original.rgba[i + 3]) << out << " pixel " << i / 4;
            if (original.rgba[i + 3] == 255) {
                ASSERT_TRUE(std::equal(&rendered.rgba[i], &rendered.rgba[i + 3], &original.rgba[i])) << out;
            }
        }
    }
    // The ninth number must not exist: a render of one frame too many would pass the loop above.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("done_008.png")));
}

TEST_F(RenderToolTest, MatteInputKeepsItsColourWhereTheMatteIsEmpty) {
    const std::string clip = syntheticClip("matte_%02d.png");
    const std::string output = folder_.file("matte_out.png");
    const ToolRun run = runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("matte_00.png"), "-o", output,
                                     "--input-alpha", "matte", "--codec", "png"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    headless::Image original, rendered;
    std::string error;
    ASSERT_TRUE(headless::loadImage(folder_.file("matte_00.png"), original, error));
    ASSERT_TRUE(headless::loadImage(output, rendered, error));
    // Counts the pixels the loop checks. With no empty matte pixel in the picture the loop would
    // prove nothing, so the test demands at least one.
    std::size_t backdropPixels = 0;
    for (std::size_t i = 0; i < original.rgba.size(); i += 4)
        if (original.rgba[i + 3] == 0) {
            ++backdropPixels;
            ASSERT_EQ(rendered.rgba[i + 3], 0);
        }
    EXPECT_GT(backdropPixels, 0u);
}

TEST_F(RenderToolTest, KeyframesInterpolateAcrossTheClip) {
    const std::string input = picture("key.png");
    // One still picture is repeated for three frames. At 10 frames per second 0.2s is frame 2, the
    // last, so frame 1 lies halfway: 0.5 * 255 = 127.5, expected as 128.
    const ToolRun run = runFfglhost({"render", testPluginPath(), "-i", input, "-o", folder_.file("key_%d.png"), "-n", "3",
                                     "--fps", "10", "--set", "Mode=Clear", "--set", "Red Level=0:0,1:0.2s"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const int expected[3] = {0, 128, 255};
    for (int frame = 0; frame < 3; ++frame) {
        headless::Image rendered;
        std::string error;
        ASSERT_TRUE(headless::loadImage(folder_.file("key_" + std::to_string(frame) + ".png"), rendered, error)) << error;
        // Clear fills the whole picture with one colour, so the first byte, the red of one pixel,
        // speaks for all. The tolerance of 1 covers rounding of 127.5 either way.
        EXPECT_NEAR(rendered.rgba[0], expected[frame], 1) << "frame " << frame;
    }
}

// The sheet's cells: a 6-pixel gap around and between 160x90 thumbnails (the frames are
// narrower than 320 pixels, so they are copied as they are), input left, output right.
constexpr std::uint32_t kSheetGap = 6;

// Whether the cell whose top-left corner is (left, top) in the sheet (counted from the top)
// holds the frame exactly. Both are loaded with rows bottom-up.
::testing::AssertionResult cellHolds(const headless::Image& sheet, std::uint32_t left, std::uint32_t top,
                                     const headless::Image& frame) {
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            // Turns rows counted from the top into stored rows: in a sheet 294 high, the first
            // line of a cell at top 6 is stored row 293 - 6 = 287.
            const std::uint8_t* inSheet = pixelAt(sheet.rgba, sheet.width, left + x, sheet.height - 1 - (top + y));
            const std::uint8_t* inFrame = pixelAt(frame.rgba, frame.width, x, frame.height - 1 - y);
            if (!std::equal(inSheet, inSheet + 4, inFrame))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") from the top differs: sheet " << int(inSheet[0]) << ","
                       << int(inSheet[1]) << "," << int(inSheet[2]) << " frame " << int(inFrame[0]) << ","
                       << int(inFrame[1]) << "," << int(inFrame[2]);
        }
    return ::testing::AssertionSuccess();
}

TEST_F(RenderToolTest, ContactSheetShowsInputAndOutputSideBySide) {
    // Nine input frames told apart by their blue; the test plug-in clears each output to a red
    // that rises frame by frame, so every output differs from every input and from the others.
    constexpr int kFrames = 9;
    std::string error;
    for (int frame = 0; frame < kFrames; ++frame) {
        headless::Image image{kWidth, kHeight, gradientPicture(kWidth, kHeight)};
        // Starts at 2, the blue byte of the first pixel. Frame 8 gives 240; a tenth frame would
        // give 270 and wrap round to 14.
        for (std::size_t i = 2; i < image.rgba.size(); i += 4) image.rgba[i] = std::uint8_t(frame * 30);
        ASSERT_TRUE(headless::savePng(folder_.file("seq_" + std::to_string(frame) + ".png"), image, error)) << error;
    }
    const std::string sheetPath = folder_.file("sheet.png");
    const ToolRun run = runFfglhost({"render", testPluginPath(), "-i", folder_.file("seq_%d.png"), "-o",
                                     folder_.file("out_%d.png"), "--set", "Mode=Clear", "--set", "Red Level=0:0,1:8",
                                     "--sheet", sheetPath, "--sheet-rows", "3", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    headless::Image sheet;
    ASSERT_TRUE(headless::loadImage(sheetPath, sheet, error)) << error;
    // 6 + 2 * 166 = 338 wide and, below, 6 + 3 * 96 = 294 high. A wrong size must stop the test,
    // as the cell checks index by these numbers.
    ASSERT_EQ(sheet.width, kSheetGap + 2u * (kWidth + kSheetGap));
    ASSERT_EQ(sheet.height, kSheetGap + 3u * (kHeight + kSheetGap));

    // Three rows evenly spaced over frames 0..8: the first, the middle and the last.
    const int shown[3] = {0, 4, 8};
    for (int row = 0; row < 3; ++row) {
        headless::Image input, output;
        const std::string frame = std::to_string(shown[row]);
        ASSERT_TRUE(headless::loadImage(folder_.file("seq_" + frame + ".png"), input, error)) << error;
        ASSERT_TRUE(headless::loadImage(folder_.file("out_" + frame + ".png"), output, error)) << error;
        const std::uint32_t top = kSheetGap + std::uint32_t(row) * (kHeight + kSheetGap);
        EXPECT_TRUE(cellHolds(sheet, kSheetGap, top, input)) << "input of frame " << frame << " on row " << row;
        // The output column starts after two gaps and one thumbnail, at 172.
        EXPECT_TRUE(cellHolds(sheet, 2 * kSheetGap + kWidth, top, output)) << "output of frame " << frame << " on row " << row;
        // Expected reds are 0, 127 and 255; integer division drops the half of 127.5, which the
        // tolerance of 1 allows for.
        EXPECT_NEAR(output.rgba[0], shown[row] * 255 / 8, 1) << "the output of frame " << frame << " is its own";
    }
}

TEST_F(RenderToolTest, InterruptLeavesNoOutput) {
    const std::string input = picture("long.png");
    const std::string output = folder_.file("long.mp4");
    std::string error;
    // A million frames should keep the tool busy long past the interrupt, so that it does not
    // finish by itself first.
    auto child = ffglhost::ChildProcess::start(
        {ffglhostPath(), "render", passthroughPluginPath(), "-i", input, "-o", output, "-n", "1000000"},
        ffglhost::readingItsOutput(), error);
    ASSERT_TRUE(child) << error;
    // Wait until the encoder has a partial file, then interrupt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool partialSeen = false;
    while (!partialSeen && std::chrono::steady_clock::now() < deadline) {
        for (const auto& name : filesIn(folder_.path())) partialSeen |= name.find(".partial") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A little longer, so the signal arrives in the middle of encoding rather than just as the
    // file appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child->interrupt();
    // 130 is 128 plus 2, the number of SIGINT. Waiting also makes sure the tool has ended before
    // the folder is listed.
    EXPECT_EQ(child->wait(), 130) << child->errorOutput();
    // Without this the next check would also pass for a run that never wrote anything.
    EXPECT_TRUE(partialSeen);
    EXPECT_EQ(filesIn(folder_.path()), std::vector<std::string>{"long.png"});
}

}  // namespace
