// ffglhost render's colour paths end to end, through the pass-through plug-in, on lossless
// clips made by ffmpeg (so that only the conversions differ): colour bars and a textured,
// noisy clip, in every matrix, range and layout the GL path takes.
// - In: the picture the plug-in got (written as PNG) equals ffmpeg's own accurate conversion
//   of the same frames within one step.
// - Out: a lossless H.264 written from planes equals ffmpeg's own conversion of the same
//   frames within one step, and carries the colour tags ffmpeg gives the same clip.
// - Alpha, mattes, the fallback to RGBA for sizes the GL path does not take, and the choice
//   the default makes on a software rasterizer.
#include "RenderToolSupport.h"

#include "headless/gl/GlFunctions.h"
#include "headless/media/ColourPassGl.h"

using namespace headless_tests;

namespace {

constexpr std::uint32_t kWidth = 160, kHeight = 90;
constexpr int kFrames = 3;

// ffmpeg's exact conversion to RGBA: full-precision arithmetic, rounding, and the chroma
// sample that covers each pixel, as its default does (which instead rounds through tables
// and is off by up to three steps).
const char* const kAccurateToRgba = "scale=flags=accurate_rnd+full_chroma_int+neighbor,format=rgba";

std::string runProgram(const std::vector<std::string>& arguments) {
    std::string error;
    auto child = ffglhost::ChildProcess::start(arguments, ffglhost::readingItsOutput(), error);
    EXPECT_TRUE(child) << error;
    if (!child) return {};
    std::string output = child->readAll();
    EXPECT_EQ(child->wait(), 0) << arguments[0] << ": " << child->errorOutput();
    return output;
}

// Every frame of a video as raw bytes in a pixel format, optionally through filters.
std::string rawFrames(const std::string& path, const std::string& pixelFormat, const std::string& filters = "") {
    std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-nostdin", "-i", path};
    if (!filters.empty()) arguments.insert(arguments.end(), {"-vf", filters});
    arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    return runProgram(arguments);
}

std::string colourTags(const std::string& path) {
    return runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                       "stream=color_space,color_range,color_primaries,color_transfer", "-of",
                       "default=noprint_wrappers=1", path});
}

std::string chromaLocation(const std::string& path) {
    return runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=chroma_location",
                       "-of", "default=noprint_wrappers=1:nokey=1", path});
}

int largestDifference(const std::string& a, const std::string& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))));
    return largest;
}

struct ClipCase {
    const char* content;      // "bars" or "texture"
    const char* pixelFormat;
    const char* colourSpace;  // "unknown": untagged
    const char* range;        // "unknown": untagged
};

void PrintTo(const ClipCase& clip, std::ostream* out) {
    *out << clip.content << " " << clip.pixelFormat << " " << clip.colourSpace << " " << clip.range;
}

class ColourPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        if (!ffglhost::programAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    }

    // A lossless FFV1 clip of kFrames frames, tagged as asked (BT.709 primaries and transfer).
    std::string clip(const ClipCase& clip, std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const bool bars = std::string(clip.content) == "bars";
        std::string filters = bars ? "" : "noise=alls=30:allf=t,";
        filters += std::string("format=") + clip.pixelFormat + ",setparams=color_primaries=bt709:color_trc=bt709";
        if (std::string(clip.colourSpace) != "unknown") filters += std::string(":colorspace=") + clip.colourSpace;
        if (std::string(clip.range) != "unknown") filters += std::string(":range=") + clip.range;
        const std::string path = folder_.file(std::string(clip.content) + "_" + clip.pixelFormat + ".mkv");
        runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    (bars ? "smptehdbars=size=" : "testsrc2=size=") + size + ":rate=30", "-frames:v",
                    std::to_string(kFrames), "-vf", filters, "-c:v", "ffv1", path});
        return path;
    }

    // The RGBA frames written as PNGs from a render into f_%02d.png under `name`.
    std::string pngFrames(const std::string& name) {
        std::string frames;
        for (int f = 0; f < kFrames; ++f) {
            char file[32];
            std::snprintf(file, sizeof file, "f_%02d.png", f);
            frames += rawFrames(folder_.file(name + "/" + file), "rgba");
        }
        return frames;
    }

    ToolRun render(const std::string& input, const std::string& output, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"render", passthroughPluginPath(), "-i", input, "-o", output};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runFfglhost(arguments);
    }

    std::string renderToPngs(const std::string& input, const std::string& name, std::vector<std::string> extra) {
        std::filesystem::create_directories(folder_.file(name));
        const ToolRun run = render(input, folder_.file(name + "/f_%02d.png"), extra);
        EXPECT_EQ(run.exitCode, 0) << run.all();
        return run.output;
    }

    ScratchFolder folder_;
};

class ColourPathClipTest : public ColourPathTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ColourPathClipTest, ThePlugInGetsFfmpegsAccurateConversion) {
    const std::string input = clip(GetParam());
    const std::string summary = renderToPngs(input, "planar", {"--colour-path", "planar"});
    EXPECT_NE(summary.find("colour converted in GL: in yuv"), std::string::npos) << summary;
    const std::string ours = pngFrames("planar");
    ASSERT_EQ(ours.size(), std::size_t(kWidth) * kHeight * 4 * kFrames);
    EXPECT_LE(largestDifference(ours, rawFrames(input, "rgba", kAccurateToRgba)), 1);
}

TEST_P(ColourPathClipTest, OpaqueOutputsMatchFfmpegsConversionAndTags) {
    const std::string input = clip(GetParam());
    const std::string output = folder_.file("out.mkv");
    const ToolRun run = render(input, output, {"--codec", "h264-lossless", "--colour-path", "planar"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    EXPECT_NE(run.output.find("out yuv420p"), std::string::npos) << run.output;

    // ffmpeg's own round trip: to RGBA (accurately, as the plug-in gets it), then back to
    // limited-range yuv420p with the clip's matrix (BT.601 when untagged).
    const std::string space = GetParam().colourSpace;
    const std::string matrix = space == "bt709" ? "bt709" : space == "bt2020nc" ? "bt2020" : "bt601";
    const std::string expected = rawFrames(
        input, "yuv420p",
        std::string(kAccurateToRgba) + ",scale=out_color_matrix=" + matrix + ":out_range=limited,format=yuv420p");
    const std::string planes = rawFrames(output, "yuv420p");
    ASSERT_EQ(planes.size(), std::size_t(kWidth) * kHeight * 3 / 2 * kFrames);
    EXPECT_LE(largestDifference(planes, expected), 1);

    // ffmpeg transcoding the clip keeps its tags; yuv420p is limited range; an untagged clip is
    // written as the BT.601 it was read as, and chroma sits centred, as it was made.
    const std::string reference = folder_.file("ffmpeg.mkv");
    runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", input, "-c:v", "libx264", "-qp", "0", "-pix_fmt",
                "yuv420p", reference});
    std::string expectedTags = colourTags(reference);
    if (space == "unknown") {
        const auto at = expectedTags.find("color_space=unknown");
        ASSERT_NE(at, std::string::npos) << expectedTags;
        expectedTags.replace(at, std::string("color_space=unknown").size(), "color_space=smpte170m");
    }
    EXPECT_EQ(colourTags(output), expectedTags);
    EXPECT_EQ(chromaLocation(output), "center\n");
}

INSTANTIATE_TEST_SUITE_P(Clips, ColourPathClipTest,
                         ::testing::Values(ClipCase{"bars", "yuv420p", "bt709", "tv"},
                                           ClipCase{"texture", "yuv420p", "smpte170m", "tv"},
                                           ClipCase{"texture", "yuv420p", "unknown", "unknown"},
                                           ClipCase{"texture", "yuv422p", "bt709", "pc"},
                                           ClipCase{"texture", "yuvj420p", "unknown", "unknown"},
                                           ClipCase{"texture", "yuv444p", "bt2020nc", "tv"},
                                           ClipCase{"bars", "yuv420p10le", "bt2020nc", "tv"},
                                           ClipCase{"texture", "yuv422p10le", "bt709", "pc"}));

// Transparent performers in yuva clips: alpha exact where the clip's is fully transparent or
// opaque and within a step elsewhere, colour within a step where opaque; and a matte keeps
// its colour unpremultiplied where it is partly transparent.
TEST_F(ColourPathTest, AlphaClipsKeepTheirMatte) {
    std::filesystem::create_directories(folder_.file("people"));
    const ToolRun synth = runFfglhost({"synth", "-o", folder_.file("people/p_%02d.png"), "-s", "160x90", "-n",
                                       std::to_string(kFrames), "--people", "2", "--seed", "4", "-q"});
    ASSERT_EQ(synth.exitCode, 0) << synth.all();
    // Lossless FFV1 at 8 and 10 bits, and ProRes 4444, which ffmpeg decodes at 12 bits (the
    // comparisons are with ffmpeg's decoding of the same file, so its losses do not count).
    struct AlphaClip {
        const char* format;   // as stored
        const char* decoded;  // as ffmpeg decodes it, alpha at full size
        int bits;
        std::vector<std::string> codec;
        const char* extension;
    };
    for (const AlphaClip& clip :
         {AlphaClip{"yuva420p", "yuva444p", 8, {"-c:v", "ffv1"}, ".mkv"},
          AlphaClip{"yuva444p10le", "yuva444p10le", 10, {"-c:v", "ffv1"}, ".mkv"},
          AlphaClip{"yuva444p10le", "yuva444p12le", 12, {"-c:v", "prores_ks", "-profile:v", "4444"}, ".mov"}}) {
        const std::string format = clip.format + std::string("_") + std::to_string(clip.bits);
        SCOPED_TRACE(format);
        const std::string input = folder_.file("people_" + format + clip.extension);
        std::vector<std::string> encode = {"ffmpeg", "-v", "error", "-nostdin", "-y",     "-i",
                                           folder_.file("people/p_%02d.png"), "-pix_fmt", clip.format};
        encode.insert(encode.end(), clip.codec.begin(), clip.codec.end());
        encode.push_back(input);
        runProgram(encode);
        const std::string alpha = rawFrames(input, clip.decoded);
        const std::size_t pixels = std::size_t(kWidth) * kHeight;
        const auto sourceAlpha = [&](std::size_t pixel) {  // 0 .. 2^bits - 1, opaque = top
            const std::size_t frame = pixel / pixels, at = pixel % pixels;
            if (clip.bits == 8) return int(std::uint8_t(alpha[frame * pixels * 4 + 3 * pixels + at]));
            const std::size_t byte = (frame * pixels * 4 + 3 * pixels + at) * 2;
            return int(std::uint8_t(alpha[byte])) | int(std::uint8_t(alpha[byte + 1])) << 8;
        };
        const int opaque = (1 << clip.bits) - 1;

        EXPECT_NE(renderToPngs(input, std::string("straight_") + format, {"--colour-path", "planar"})
                      .find("colour converted in GL"),
                  std::string::npos);
        renderToPngs(input, std::string("matte_") + format, {"--colour-path", "planar", "--input-alpha", "matte"});
        const std::string straight = pngFrames(std::string("straight_") + format);
        const std::string matte = pngFrames(std::string("matte_") + format);
        const std::string reference = rawFrames(input, "rgba", kAccurateToRgba);
        ASSERT_EQ(straight.size(), reference.size());
        ASSERT_EQ(matte.size(), reference.size());
        std::size_t partial = 0, brightened = 0;
        for (std::size_t pixel = 0; pixel < reference.size() / 4; ++pixel) {
            const auto at = [&](const std::string& frames, int c) { return int(std::uint8_t(frames[pixel * 4 + c])); };
            const int a = sourceAlpha(pixel);
            if (a == 0 || a == opaque) {
                ASSERT_EQ(at(straight, 3), a == 0 ? 0 : 255) << "pixel " << pixel;
                ASSERT_EQ(at(matte, 3), a == 0 ? 0 : 255) << "pixel " << pixel;
            } else {
                ASSERT_LE(std::abs(at(straight, 3) - at(reference, 3)), 1) << "pixel " << pixel;
            }
            if (a == opaque)
                for (int c = 0; c < 3; ++c) {
                    ASSERT_LE(std::abs(at(straight, c) - at(reference, c)), 1) << "pixel " << pixel;
                    ASSERT_EQ(at(matte, c), at(straight, c)) << "pixel " << pixel;
                }
            // Partly transparent: the PNG writer takes the plug-in's output as premultiplied, so
            // a matte's untouched colour comes out divided by alpha: brighter than straight.
            const int stored = at(matte, 3);
            if (a != 0 && a != opaque && stored >= 16 && stored <= 192) {
                ++partial;
                for (int c = 0; c < 3; ++c) {
                    const double divided = std::min(255.0, at(reference, c) * 255.0 / stored);
                    ASSERT_LE(std::abs(at(matte, c) - divided), 255.0 / stored + 1.0) << "pixel " << pixel;
                    if (at(matte, c) > at(straight, c) + 2) ++brightened;
                }
            }
        }
        EXPECT_GT(partial, 50u) << "the clip has soft edges to compare";
        EXPECT_GT(brightened, partial / 2) << "the matte's colour was premultiplied";
    }
}

// Sizes the GL path does not take (planes whose width is not a multiple of four samples; an
// output width not a multiple of 8) go through ffmpeg's conversions exactly as with
// --colour-path rgba; so does everything under the default on a software rasterizer.
TEST_F(ColourPathTest, OtherSizesAndTheDefaultOnASoftwareRasterizerTakeTheRgbaPath) {
    const std::string odd = clip(ClipCase{"texture", "yuv420p", "bt709", "tv"}, 164, 90);
    const std::string planar = folder_.file("planar.mkv"), rgba = folder_.file("rgba.mkv");
    const ToolRun planarRun = render(odd, planar, {"--codec", "h264-lossless", "--colour-path", "planar"});
    ASSERT_EQ(planarRun.exitCode, 0) << planarRun.all();
    EXPECT_EQ(planarRun.output.find("colour converted in GL"), std::string::npos) << planarRun.output;
    ASSERT_EQ(render(odd, rgba, {"--codec", "h264-lossless", "--colour-path", "rgba"}).exitCode, 0);
    EXPECT_EQ(rawFrames(planar, "yuv420p"), rawFrames(rgba, "yuv420p"));

    std::string error;
    auto context = headless::GlContext::createEgl(error);
    ASSERT_TRUE(context && context->makeCurrent()) << error;
    const bool software = ffglhost::rendersInSoftware(context->gl());
    context->releaseCurrent();
    const std::string input = clip(ClipCase{"texture", "yuv420p", "bt709", "tv"});
    const std::string automatic = folder_.file("auto.mkv"), forced = folder_.file("forced.mkv");
    const ToolRun autoRun = render(input, automatic, {"--codec", "h264-lossless"});
    ASSERT_EQ(autoRun.exitCode, 0) << autoRun.all();
    ASSERT_EQ(render(input, forced, {"--codec", "h264-lossless", "--colour-path", software ? "rgba" : "planar"}).exitCode,
              0);
    EXPECT_EQ(autoRun.output.find("colour converted in GL") == std::string::npos, software) << autoRun.output;
    EXPECT_EQ(rawFrames(automatic, "yuv420p"), rawFrames(forced, "yuv420p"));
}

}  // namespace
