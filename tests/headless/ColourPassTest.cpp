// The render tool's colour passes run on crafted frames in a real GL context:
// - YUV planes to the plug-in's RGBA input, against the textbook conversion worked out here
//   in double precision, for every sample size, chroma layout, matrix and range;
// - the plug-in's output to yuv420p planes, against ffmpeg's own conversion of the same RGBA
//   bytes, and the order in which the pixel buffers hand frames over;
// - both leave the GL state as they found it.
#include "RenderToolSupport.h"

#include "headless/core/GlStateSnapshot.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/PlanarFrameReader.h"
#include "headless/media/PlanarInputConverter.h"
#include "headless/media/VideoColour.h"
#include "headless/os/ChildProcess.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace headless_tests;
using ffglhost::ColourMatrix;
using ffglhost::ColourRange;
using ffglhost::PlanarLayout;
using ffglhost::VideoColour;

namespace {

// Only red and blue are stored, because the three weights sum to 1 and green is the remainder: for
// BT.709, 1 - 0.2126 - 0.0722 = 0.7152.
struct LumaWeights {
    double red, blue;
};

// Whatever is neither Bt709 nor Bt2020 gets the BT.601 weights, so a matrix added to the enum
// needs its own case here or it is checked against the wrong numbers.
LumaWeights weightsOf(ColourMatrix matrix) {
    switch (matrix) {
        case ColourMatrix::Bt709: return {0.2126, 0.0722};
        case ColourMatrix::Bt2020: return {0.2627, 0.0593};
        default: return {0.299, 0.114};
    }
}

// One frame of random samples in ffmpeg's rawvideo layout: 8-bit bytes or 10-bit samples in
// little-endian words, wandering a little outside the legal range to exercise the clamps.
std::vector<std::uint8_t> randomFrame(const PlanarLayout& layout, std::uint32_t width, std::uint32_t height,
                                      unsigned seed) {
    // The raw engine output is used instead of a standard distribution, since its sequence is
    // fixed by the standard: a failing seed gives the same frame with every library.
    std::mt19937 random(seed);
    const int top = (1 << layout.bitsPerSample) - 1;
    std::vector<std::uint8_t> frame(layout.frameBytes(width, height));
    for (std::size_t at = 0; at < frame.size(); at += layout.bytesPerSample()) {
        // Samples cover the whole code range, 0 to 255 at 8 bits or 0 to 1023 at 10. In limited
        // range, codes below black or above white therefore reach the clamps.
        const int value = int(random() % unsigned(top + 1));
        if (layout.bytesPerSample() == 1) {
            frame[at] = std::uint8_t(value);
        } else {
            // Low byte first: the 10-bit value 700 is stored as 188 and then 2, and sampleOf puts
            // it together again as 188 + 2 * 256.
            frame[at] = std::uint8_t(value & 255);
            frame[at + 1] = std::uint8_t(value >> 8);
        }
    }
    // Fully transparent and fully opaque samples in the alpha plane, which must stay exact.
    if (layout.hasAlpha) {
        const std::size_t alpha = layout.planeOffsets(width, height)[3];
        // Every third alpha sample is overwritten, alternating between the extremes: sample 0
        // becomes 0, sample 3 top, sample 6 0 again. The samples between them keep their random
        // values, so partial alpha is tested as well.
        for (std::size_t i = 0; i < std::size_t(width) * height; i += 3) {
            const int value = (i / 3) % 2 ? top : 0;
            // Copies the low bytes of the int, which come first on a little-endian host and so
            // match the sample layout written above.
            std::memcpy(&frame[alpha + i * layout.bytesPerSample()], &value, layout.bytesPerSample());
        }
    }
    return frame;
}

// The offset counts bytes, as planeOffsets gives it, while the index counts samples: with two-byte
// samples, index 5 reads the bytes at offset + 10 and offset + 11.
int sampleOf(const std::vector<std::uint8_t>& frame, const PlanarLayout& layout, std::size_t offset,
             std::size_t index) {
    const std::size_t at = offset + index * layout.bytesPerSample();
    return layout.bytesPerSample() == 1 ? frame[at] : frame[at] | (frame[at + 1] << 8);
}

// The picture the plug-in should get for pixel (x, y from the top): ITU-R BT.601/709/2020
// inverted with the range's offsets and scales, clamped, premultiplied, rounded to 8 bits.
std::array<int, 4> expectedPixel(const std::vector<std::uint8_t>& frame, const PlanarLayout& layout,
                                 const VideoColour& colour, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t x, std::uint32_t y, bool premultiply) {
    const auto offsets = layout.planeOffsets(width, height);
    // Takes the one chroma sample that covers the pixel, without interpolating. In 4:2:0 at width
    // 24, pixel (5, 3) uses chroma row 1, column 2, which is index 1 * 12 + 2 = 14.
    const std::size_t chroma = std::size_t(y >> layout.chromaShiftY) * layout.chromaWidth(width) +
                               (x >> layout.chromaShiftX);
    const double lumaSample = sampleOf(frame, layout, offsets[0], std::size_t(y) * width + x);
    const double cbSample = sampleOf(frame, layout, offsets[1], chroma);
    const double crSample = sampleOf(frame, layout, offsets[2], chroma);
    // The 8-bit constants below grow by 2^(bits - 8). At 10 bits the scale is 4, so limited-range
    // black is 64 and white is 64 + 876 = 940; top is the largest code, 1023.
    const double scale = std::pow(2.0, layout.bitsPerSample - 8), top = std::pow(2.0, layout.bitsPerSample) - 1.0;
    double luma, cb, cr;
    if (colour.range == ColourRange::Full) {
        luma = lumaSample / top;
        cb = (cbSample - 128.0 * scale) / top;
        cr = (crSample - 128.0 * scale) / top;
    } else {
        // At 8 bits, luma 16 maps to 0 and 235 to 1, while chroma 16 to 240 maps to -0.5 to 0.5
        // around 128. Codes outside these limits pass through here unclamped.
        luma = (lumaSample - 16.0 * scale) / (219.0 * scale);
        cb = (cbSample - 128.0 * scale) / (224.0 * scale);
        cr = (crSample - 128.0 * scale) / (224.0 * scale);
    }
    const LumaWeights k = weightsOf(colour.matrix);
    const double red = luma + 2.0 * (1.0 - k.red) * cr;
    const double blue = luma + 2.0 * (1.0 - k.blue) * cb;
    // Solves luma = kr * red + kg * green + kb * blue for green. It needs red and blue before
    // clamping, since clamped values would shift green for out-of-range colours.
    const double green = (luma - k.red * red - k.blue * blue) / (1.0 - k.red - k.blue);
    // Alpha is divided by top whatever the colour range, so limited-range clips still have
    // full-range alpha. Layouts without an alpha plane count as opaque.
    const double alpha =
        layout.hasAlpha ? sampleOf(frame, layout, offsets[3], std::size_t(y) * width + x) / top : 1.0;
    // The clamp has to come before the premultiplication: a value of 1.2 at alpha 0.5 gives 1.0 *
    // 0.5, or 128 after rounding, where multiplying first would give 153.
    const auto channel = [&](double value) {
        value = std::clamp(value, 0.0, 1.0) * (premultiply ? alpha : 1.0);
        return int(std::lround(value * 255.0));
    };
    return {channel(red), channel(green), channel(blue), int(std::lround(alpha * 255.0))};
}

struct InputCase {
    const char* pixelFormat;
    ColourMatrix matrix;
    ColourRange range;
    bool premultiply;
};

// GoogleTest finds this through the argument's namespace and prints the case in words when a test
// fails, so it has to stay in the same namespace as InputCase.
void PrintTo(const InputCase& test, std::ostream* out) {
    *out << test.pixelFormat << " " << ffglhost::matrixTag(test.matrix) << " " << ffglhost::rangeTag(test.range)
         << (test.premultiply ? " premultiplied" : " matte");
}

class PlanarInputConverterTest : public GlTest, public ::testing::WithParamInterface<InputCase> {};

// Each case converts two random frames into a texture larger than the picture, then reads the
// whole texture back and compares every pixel with expectedPixel, or with the padding colour
// outside the picture.
TEST_P(PlanarInputConverterTest, ConvertsAsTheTextbookSaysIntoThePictureRectangle) {
    const InputCase& test = GetParam();
    // The result is dereferenced unchecked, so each format in the case list must be one that
    // planarLayoutFor knows.
    const PlanarLayout layout = *ffglhost::planarLayoutFor(test.pixelFormat);
    const VideoColour colour{test.matrix, test.range, "", ""};
    // The picture is smaller than the texture both ways, leaving 8 columns and 6 rows of padding
    // to check. Its width gives planes of 24 or 12 samples, both multiples of four.
    constexpr std::uint32_t kWidth = 24, kHeight = 10, kHardwareWidth = 32, kHardwareHeight = 16;
    headless::InputTexture texture(std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4, 0), kWidth, kHeight,
                                   kHardwareWidth, kHardwareHeight);
    ffglhost::PlanarInputConverter converter;
    std::string error;
    ASSERT_TRUE(converter.start(layout, colour, kWidth, kHeight, test.premultiply, error)) << error;

    // Two frames through the same converter: the second replaces the first everywhere.
    for (unsigned seed : {1u, 2u}) {
        const auto frame = randomFrame(layout, kWidth, kHeight, seed);
        // The state is captured right around convert, so only changes made by the conversion
        // count. An empty list of differences means that all the captured state was restored.
        const auto before = headless::GlStateSnapshot::capture();
        converter.convert(frame.data(), texture);
        EXPECT_EQ(headless::differences(before, headless::GlStateSnapshot::capture()), std::vector<std::string>{});

        const auto pixels = texture.readHardwareRGBA8();
        int worst = 0;
        for (std::uint32_t row = 0; row < kHardwareHeight; ++row)
            for (std::uint32_t x = 0; x < kHardwareWidth; ++x) {
                const std::uint8_t* got = pixelAt(pixels, kHardwareWidth, x, row);
                // The picture starts at texture row 0, the bottom, so the padding lies to its
                // right and above it. A pass drawing over the full texture would be caught here.
                if (x >= kWidth || row >= kHeight) {  // the padding keeps its colour
                    ASSERT_TRUE(std::equal(got, got + 4, headless::InputTexture::kPaddingColour.begin()))
                        << "padding at " << x << "," << row;
                    continue;
                }
                // Texture rows are bottom-up; the frame's rows top-down.
                const auto expected =
                    expectedPixel(frame, layout, colour, kWidth, kHeight, x, kHeight - 1 - row, test.premultiply);
                // Colour errors are only collected here and judged once per frame below, so a
                // failure reports the largest error of the frame instead of stopping at the first
                // bad pixel.
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(got[c]) - expected[c]));
                // No tolerance at the extremes, one step in between. The test is on the rounded
                // value, so a 10-bit alpha of 1022, which is 254.75 in 8 bits, must also come out
                // as exactly 255.
                ASSERT_LE(std::abs(int(got[3]) - expected[3]), expected[3] == 0 || expected[3] == 255 ? 0 : 1)
                    << "alpha at " << x << "," << row;
            }
        EXPECT_LE(worst, 1) << test.pixelFormat << " seed " << seed;
    }
    converter.release();
    texture.release();
}

// A selection, not every combination: 8, 10 and 12 bits, the three chroma layouts, both ranges and
// all three matrices appear, and one case leaves the colour unpremultiplied. GoogleTest numbers
// the cases by position, so inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlanarInputConverterTest,
    ::testing::Values(InputCase{"yuv420p", ColourMatrix::Bt601, ColourRange::Limited, true},
                      InputCase{"yuv420p", ColourMatrix::Bt709, ColourRange::Full, true},
                      InputCase{"yuvj422p", ColourMatrix::Bt2020, ColourRange::Full, true},
                      InputCase{"yuv444p", ColourMatrix::Bt709, ColourRange::Limited, true},
                      InputCase{"yuv420p10le", ColourMatrix::Bt2020, ColourRange::Limited, true},
                      InputCase{"yuv422p10le", ColourMatrix::Bt601, ColourRange::Full, true},
                      InputCase{"yuva420p", ColourMatrix::Bt709, ColourRange::Limited, true},
                      InputCase{"yuva420p", ColourMatrix::Bt709, ColourRange::Limited, false},
                      InputCase{"yuva444p10le", ColourMatrix::Bt601, ColourRange::Limited, true},
                      InputCase{"yuva444p12le", ColourMatrix::Bt709, ColourRange::Limited, true},
                      InputCase{"yuv422p12le", ColourMatrix::Bt2020, ColourRange::Full, true}));

}  // namespace

namespace ffglhost {
// This must be in ffglhost, the namespace of VideoColour, because GoogleTest looks it up through
// the type of its argument.
void PrintTo(const VideoColour& colour, std::ostream* out) {
    *out << matrixTag(colour.matrix) << " " << rangeTag(colour.range);
}
}  // namespace ffglhost

namespace {

// ffmpeg's own conversion of RGBA frames (rows top-down) to yuv420p with a matrix and range.
std::vector<std::uint8_t> ffmpegPlanes(const std::vector<std::uint8_t>& rgbaTopDown, std::uint32_t width,
                                       std::uint32_t height, const VideoColour& colour) {
    std::string error;
    // All frames go through one ffmpeg run, one after another. The -nostdin option only turns off
    // ffmpeg's keyboard commands; the frames still arrive on standard input through "-i -".
    auto ffmpeg = ffglhost::ChildProcess::start(
        {"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
         std::to_string(width) + "x" + std::to_string(height), "-i", "-", "-vf",
         std::string("scale=out_color_matrix=") + ffglhost::matrixScaleName(colour.matrix) +
             ":out_range=" + (colour.range == ColourRange::Full ? "full" : "limited"),
         "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
        [] {
            auto options = ffglhost::readingItsOutput();
            options.pipeInput = true;
            return options;
        }(),
        error);
    EXPECT_TRUE(ffmpeg) << error;
    // An ASSERT cannot be used in a function that returns a value. The empty result makes the
    // caller's size check fail instead.
    if (!ffmpeg) return {};
    // Small frames: the whole input fits the pipe before ffmpeg answers.
    EXPECT_TRUE(ffmpeg->write(rgbaTopDown.data(), rgbaTopDown.size()));
    // Must come before the read: end of input tells ffmpeg that no more frames follow, and without
    // it ffmpeg would go on waiting while the read below waits for its output.
    ffmpeg->closeInput();
    // Four RGBA bytes make a pixel and yuv420p takes 1.5 bytes per pixel: three 32x18 frames are
    // 6912 bytes, or 1728 pixels, and give 2592 bytes. This holds for even sides only.
    std::vector<std::uint8_t> planes(rgbaTopDown.size() / 4 * 3 / 2);
    EXPECT_TRUE(ffmpeg->read(planes.data(), planes.size())) << ffmpeg->errorOutput();
    ffmpeg->wait();
    return planes;
}

class PlanarFrameReaderTest : public GlTest, public ::testing::WithParamInterface<VideoColour> {};

// Pushes three noise frames through the reader, checks when each one comes out, and compares the
// bytes with the planes ffmpeg makes from the same pixels.
TEST_P(PlanarFrameReaderTest, MatchesFfmpegsConversionAndHandsFramesOverInOrder) {
    if (!ffglhost::programAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const VideoColour colour = GetParam();
    constexpr std::uint32_t kWidth = 32, kHeight = 18;
    headless::HostFramebuffer framebuffer(kWidth, kHeight);
    ffglhost::PlanarFrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.start(colour, kWidth, kHeight, error)) << error;
    ASSERT_EQ(reader.frameBytes(), std::size_t(kWidth) * kHeight * 3 / 2);

    // Three frames of opaque noise with sharp edges: the chroma filter's every tap shows.
    std::vector<std::vector<std::uint8_t>> frames;  // rows top-down, as ffmpeg reads them
    std::mt19937 random(5);
    for (int f = 0; f < 3; ++f) {
        std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
        // Alpha is fixed at 255, so dropping it in yuv420p loses nothing and both conversions
        // start from the same colours.
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : std::uint8_t(random() & 255);
        frames.push_back(rgba);
    }
    std::vector<std::uint8_t> allFrames;
    for (const auto& frame : frames) allFrames.insert(allFrames.end(), frame.begin(), frame.end());
    const auto expected = ffmpegPlanes(allFrames, kWidth, kHeight, colour);
    // Also catches an ffmpeg run that failed to start, before expected is indexed below.
    ASSERT_EQ(expected.size(), frames.size() * reader.frameBytes());

    std::vector<std::vector<std::uint8_t>> delivered;
    // Copies the bytes, so the comparison after the loop does not depend on the reader's memory.
    // Returning true reports that the frame was taken.
    const auto keep = [&](const std::uint8_t* bytes, std::size_t count) {
        delivered.emplace_back(bytes, bytes + count);
        return true;
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // ffmpeg was given rows from the top, while GL texture row 0 is the bottom, so texture row
        // 0 receives frame row 17.
        std::vector<std::uint8_t> bottomUp(frames[f].size());
        const std::size_t rowBytes = std::size_t(kWidth) * 4;
        for (std::uint32_t row = 0; row < kHeight; ++row)
            std::memcpy(&bottomUp[row * rowBytes], &frames[f][(kHeight - 1 - row) * rowBytes], rowBytes);
        // Writes the pixels straight into the framebuffer's texture, without drawing. This and the
        // unbinding come before the snapshot, so the test's own binding is not blamed on the
        // reader.
        glBindTexture(GL_TEXTURE_2D, framebuffer.colourTexture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindTexture(GL_TEXTURE_2D, 0);

        const auto before = headless::GlStateSnapshot::capture();
        ASSERT_TRUE(reader.push(framebuffer, keep));
        EXPECT_EQ(headless::differences(before, headless::GlStateSnapshot::capture()), std::vector<std::string>{});
        // After pushing frame f exactly f frames are out: 0, 1, then 2. The last one stays in the
        // reader until flush.
        EXPECT_EQ(delivered.size(), f) << "each frame is handed over when the next one is pushed";
    }
    ASSERT_TRUE(reader.flush(keep));
    ASSERT_TRUE(reader.flush(keep));  // nothing left: no second copy of the last frame
    ASSERT_EQ(delivered.size(), frames.size());

    // The first 576 bytes of a frame are luma, and the remaining 288 are the two chroma planes.
    // Separate maxima show which of the two went wrong.
    const std::size_t luma = std::size_t(kWidth) * kHeight;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        int worstLuma = 0, worstChroma = 0;
        for (std::size_t i = 0; i < reader.frameBytes(); ++i) {
            // Frames are matched by position. The noise differs from frame to frame, so frames
            // delivered in the wrong order would show up as large differences.
            const int difference = std::abs(int(delivered[f][i]) - int(expected[f * reader.frameBytes() + i]));
            (i < luma ? worstLuma : worstChroma) = std::max(i < luma ? worstLuma : worstChroma, difference);
        }
        EXPECT_LE(worstLuma, 1) << "frame " << f;
        EXPECT_LE(worstChroma, 1) << "frame " << f;
    }
    reader.release();
    framebuffer.release();
}

INSTANTIATE_TEST_SUITE_P(Colours, PlanarFrameReaderTest,
                         ::testing::Values(VideoColour{ColourMatrix::Bt601, ColourRange::Limited, "", ""},
                                           VideoColour{ColourMatrix::Bt709, ColourRange::Limited, "", ""},
                                           VideoColour{ColourMatrix::Bt2020, ColourRange::Limited, "", ""},
                                           VideoColour{ColourMatrix::Bt709, ColourRange::Full, "", ""}));

TEST(VideoColourTest, NamesTheLayoutsAndColoursItConvertsAndNoOthers) {
    struct Layout {
        const char* name;
        int bits, shiftX, shiftY;
        bool alpha;
    };
    for (const Layout& expected : {Layout{"yuv420p", 8, 1, 1, false}, Layout{"yuvj422p", 8, 1, 0, false},
                                   Layout{"yuv444p10le", 10, 0, 0, false}, Layout{"yuva420p", 8, 1, 1, true},
                                   Layout{"yuva444p10le", 10, 0, 0, true}, Layout{"yuva444p12le", 12, 0, 0, true}}) {
        const auto layout = ffglhost::planarLayoutFor(expected.name);
        ASSERT_TRUE(layout) << expected.name;
        EXPECT_EQ(layout->bitsPerSample, expected.bits) << expected.name;
        EXPECT_EQ(layout->chromaShiftX, expected.shiftX) << expected.name;
        EXPECT_EQ(layout->chromaShiftY, expected.shiftY) << expected.name;
        EXPECT_EQ(layout->hasAlpha, expected.alpha) << expected.name;
    }
    // Rejected for different reasons: packed or planar RGB, interleaved chroma, 16-bit or
    // big-endian samples, packed YUV, no chroma at all, and an empty name.
    for (const char* other : {"rgba", "nv12", "yuv420p16le", "yuv420p10be", "gbrp", "yuyv422", "gray", ""})
        EXPECT_FALSE(ffglhost::planarLayoutFor(other)) << other;

    // A 4:2:0 frame of 6x4: Y 24 bytes, Cb and Cr 6 each, alpha 24; odd sides round chroma up.
    const auto yuva = *ffglhost::planarLayoutFor("yuva420p");
    EXPECT_EQ(yuva.planeOffsets(6, 4), (std::array<std::size_t, 4>{0, 24, 30, 36}));
    EXPECT_EQ(yuva.frameBytes(6, 4), 60u);
    // At 5x3 the chroma planes are 3x2, so the frame takes 15 + 12 + 15 = 42 bytes. Rounding down
    // would give chroma planes of 2x1.
    EXPECT_EQ(yuva.frameBytes(5, 3), 15u + 2 * 6 + 15);
    // At width 8 the luma rows have 8 samples and the chroma rows 4, both multiples of four.
    EXPECT_TRUE(yuva.fitsFourSampleTexels(8));
    EXPECT_FALSE(yuva.fitsFourSampleTexels(12));  // chroma rows of 6 samples

    // The first three fields are the input and the last two the expected result. An empty matrix
    // means decodingColour must refuse the tags.
    struct Tags {
        const char *space, *range, *format;
        std::optional<ColourMatrix> matrix;
        ColourRange expectedRange;
    };
    // Missing tags fall back to BT.601 and limited range, except that a yuvj format implies full
    // range. Constant-luminance BT.2020, SMPTE 240M and YCgCo are refused, not approximated by
    // another matrix.
    for (const Tags& tags : {Tags{"bt709", "tv", "yuv420p", ColourMatrix::Bt709, ColourRange::Limited},
                             Tags{"unknown", "unknown", "yuv420p", ColourMatrix::Bt601, ColourRange::Limited},
                             Tags{"", "", "yuvj420p", ColourMatrix::Bt601, ColourRange::Full},
                             Tags{"bt470bg", "pc", "yuv422p", ColourMatrix::Bt601, ColourRange::Full},
                             Tags{"bt2020nc", "tv", "yuv420p10le", ColourMatrix::Bt2020, ColourRange::Limited},
                             Tags{"bt2020c", "tv", "yuv420p10le", std::nullopt, ColourRange::Limited},
                             Tags{"smpte240m", "tv", "yuv420p", std::nullopt, ColourRange::Limited},
                             Tags{"ycgco", "tv", "yuv420p", std::nullopt, ColourRange::Limited}}) {
        const auto colour = ffglhost::decodingColour(tags.space, tags.range, "bt709", "unknown", tags.format);
        ASSERT_EQ(colour.has_value(), tags.matrix.has_value()) << tags.space;
        // Refused tags end here, so the expectedRange in those rows is never compared.
        if (!colour) continue;
        EXPECT_EQ(colour->matrix, *tags.matrix) << tags.space;
        EXPECT_EQ(colour->range, tags.expectedRange) << tags.space << " " << tags.range;
        EXPECT_EQ(colour->primaries, "bt709");
        EXPECT_EQ(colour->transfer, "") << "unknown tags are left out";
    }
}

}  // namespace
