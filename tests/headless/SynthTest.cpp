// ffglhost synth: the boxes it writes are the bounding boxes of its matte, and a seed
// always gives the same clip.
#include "RenderToolSupport.h"

#include "SynthCommand.h"
#include "synth/BoxesFile.h"

#include <fstream>
#include <iterator>

using namespace headless_tests;

namespace {

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;
constexpr int kFrames = 24;

struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive, top-down
    bool empty() const { return right < 0; }
    void add(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0), top = std::min(top, y0), right = std::max(right, x1), bottom = std::max(bottom, y1);
    }
};

// The bounds of alpha > 0 in a picture loaded by ImageIO (rows bottom-up).
Bounds matteBounds(const headless::Image& image) {
    Bounds bounds;
    for (std::uint32_t row = 0; row < image.height; ++row)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (image.rgba[(std::size_t(row) * image.width + x) * 4 + 3] > 0) {
                const int y = int(image.height - 1 - row);
                bounds.add(int(x), y, int(x), y);
            }
    return bounds;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SynthTest : public ::testing::Test {
protected:
    ToolRun synth(const std::string& output, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"synth", "-o", folder_.file(output), "-s", "160x90", "-n",
                                              std::to_string(kFrames), "-q"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runFfglhost(arguments);
    }
    ScratchFolder folder_;
};

TEST_F(SynthTest, BoxesAreTheBoundsOfTheMatte) {
    for (const char* people : {"1", "4"}) {
        const std::string prefix = std::string("p") + people;
        const ToolRun run = synth(prefix + "_%03d.png", {"--people", people, "--seed", "7"});
        ASSERT_EQ(run.exitCode, 0) << run.all();
        std::vector<ffglhost::synth::FrameBoxes> frames;
        std::string error;
        ASSERT_TRUE(ffglhost::synth::readBoxesCsv(folder_.file(prefix + ".boxes.csv"), frames, error)) << error;
        std::size_t framesWithPeople = 0;
        for (int index = 0; index < kFrames; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "_%03d.png", index);
            headless::Image image;
            ASSERT_TRUE(headless::loadImage(folder_.file(prefix + name), image, error)) << error;
            const Bounds matte = matteBounds(image);
            Bounds boxes;
            for (const auto& frame : frames)
                if (frame.frame == std::uint64_t(index))
                    for (const auto& box : frame.boxes) {
                        EXPECT_GT(box.width, 0u);
                        EXPECT_LE(box.x + box.width, kWidth);
                        EXPECT_LE(box.y + box.height, kHeight);
                        boxes.add(int(box.x), int(box.y), int(box.x + box.width) - 1, int(box.y + box.height) - 1);
                    }
            ASSERT_EQ(matte.empty(), boxes.empty()) << prefix << " frame " << index;
            if (matte.empty()) continue;
            ++framesWithPeople;
            EXPECT_NEAR(boxes.left, matte.left, 1) << prefix << " frame " << index;
            EXPECT_NEAR(boxes.top, matte.top, 1) << prefix << " frame " << index;
            EXPECT_NEAR(boxes.right, matte.right, 1) << prefix << " frame " << index;
            EXPECT_NEAR(boxes.bottom, matte.bottom, 1) << prefix << " frame " << index;
        }
        EXPECT_GT(framesWithPeople, std::size_t(kFrames / 2)) << prefix;
    }
}

TEST_F(SynthTest, OnePersonsBoxIsTheirMatte) {
    const ToolRun run = synth("one_%03d.png", {"--people", "1", "--seed", "11", "--boxes", folder_.file("one.json")});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const std::string json = readFile(folder_.file("one.json"));
    EXPECT_NE(json.find("\"frames\": ["), std::string::npos);
    EXPECT_NE(json.find("\"person\": 1"), std::string::npos);
}

TEST_F(SynthTest, TheSameSeedGivesTheSameFrames) {
    ASSERT_EQ(synth("a_%02d.png", {"--people", "3", "--seed", "5", "--background", "textured"}).exitCode, 0);
    ASSERT_EQ(synth("b_%02d.png", {"--people", "3", "--seed", "5", "--background", "textured"}).exitCode, 0);
    ASSERT_EQ(synth("c_%02d.png", {"--people", "3", "--seed", "6", "--background", "textured"}).exitCode, 0);
    bool anyDifferent = false;
    for (int index = 0; index < kFrames; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "_%02d.png", index);
        const std::string a = readFile(folder_.file(std::string("a") + name));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, readFile(folder_.file(std::string("b") + name))) << "frame " << index;
        anyDifferent |= a != readFile(folder_.file(std::string("c") + name));
    }
    EXPECT_TRUE(anyDifferent) << "another seed should give another clip";
    EXPECT_EQ(readFile(folder_.file("a.boxes.csv")), readFile(folder_.file("b.boxes.csv")));
}

TEST_F(SynthTest, WritesAVideoWithItsMatte) {
    if (!ffglhost::programAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const ToolRun run = synth("clip.mov", {"--people", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const auto frames = decodeVideo(folder_.file("clip.mov"), kWidth, kHeight);
    ASSERT_EQ(frames.size(), std::size_t(kFrames));
    EXPECT_TRUE(std::filesystem::exists(folder_.file("clip.boxes.csv")));
    std::size_t transparent = 0;
    for (std::size_t i = 3; i < frames[0].size(); i += 4) transparent += frames[0][i] == 0;
    EXPECT_GT(transparent, frames[0].size() / 8);
}

TEST(SynthBoxesPath, SitsBesideTheClip) {
    EXPECT_EQ(ffglhost::defaultBoxesPath("out/clip.mov"), "out/clip.boxes.csv");
    EXPECT_EQ(ffglhost::defaultBoxesPath("out/clip_%04d.png"), "out/clip.boxes.csv");
    EXPECT_EQ(ffglhost::defaultBoxesPath("%04d.png"), "synth.boxes.csv");
}

}  // namespace
