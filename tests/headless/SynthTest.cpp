// ffglhost synth: the boxes it writes (CSV or JSON) are the bounds of its matte, each tight
// around its person, and a seed always gives the same clip.
#include "RenderToolSupport.h"

#include "headless/media/synth/BoxesFile.h"
#include "headless/media/synth/SynthFrame.h"

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

using namespace headless_tests;

namespace {

// The size is spelled out a second time as "160x90" in synth(), so the two must change together:
// the box limits and the JSON width and height are checked against these constants.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;
constexpr int kFrames = 24;

// The starting values are inverted, with left and top huge and right and bottom at -1, so the
// first add() sets all four sides without a special case. empty() needs to look at one side only,
// since adding a rectangle inside the picture makes right at least 0.
struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive, top-down
    bool empty() const { return right < 0; }
    void add(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0), top = std::min(top, y0), right = std::max(right, x1), bottom = std::max(bottom, y1);
    }
};

// The bounds of alpha > 0 in a picture loaded by ImageIO (rows bottom-up).
Bounds matteBounds(const headless::Image& image) {
    // If no pixel has any alpha, the bounds stay empty; callers test for that before they compare
    // sides.
    Bounds bounds;
    for (std::uint32_t row = 0; row < image.height; ++row)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (image.rgba[(std::size_t(row) * image.width + x) * 4 + 3] > 0) {
                // Row 0 is the bottom of the picture, so the row is flipped to match the top-down
                // boxes: with 90 rows, row 89 becomes y 0.
                const int y = int(image.height - 1 - row);
                bounds.add(int(x), y, int(x), y);
            }
    return bounds;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps every byte, which the comparison of whole PNG files depends on. A file
    // that cannot be opened comes back as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A boxes file written as JSON, read without relying on its layout: the clip's fields, and
// for every frame object its number and the fields of each person in its "people" array.
struct JsonBoxes {
    std::map<std::string, double> clip;
    // Keyed by frame number. A frame that the file leaves out has no entry, while one with an
    // empty "people" array has an empty list; the tests count both as nobody in view.
    std::map<std::uint64_t, std::vector<std::map<std::string, double>>> people;
};

JsonBoxes readJsonBoxes(const std::string& text) {
    JsonBoxes boxes;
    // Matches a quoted name, a colon and a number, so `"width": 160` gives width and 160. Fields
    // with text, arrays or objects as values do not match and are passed over.
    const std::regex field(R"re("(\w+)"\s*:\s*(-?[0-9.eE+-]+))re");
    // The closing quote is part of the search, so "frameCount" is not mistaken for the start of
    // the frames. Cutting the text here keeps the fields of frames and people out of the clip's
    // map.
    const std::size_t framesAt = text.find("\"frames\"");
    const std::string head = text.substr(0, framesAt);
    for (std::sregex_iterator it(head.begin(), head.end(), field), end; it != end; ++it)
        boxes.clip[(*it)[1]] = std::stod((*it)[2]);
    // "frame" must be the first field of its object, and no array may stand between it and
    // "people". The people are taken up to the first closing bracket, so a person must not hold an
    // array either.
    const std::regex frame(R"re(\{\s*"frame"\s*:\s*(\d+)[^\[]*"people"\s*:\s*\[([^\]]*)\])re");
    // A person ends at the first closing brace, so nested objects would be cut short.
    const std::regex person(R"re(\{([^}]*)\})re");
    // substr() throws when it is given npos, so a text without frames becomes an empty body and
    // yields no people.
    const std::string body = framesAt == std::string::npos ? "" : text.substr(framesAt);
    for (std::sregex_iterator it(body.begin(), body.end(), frame), end; it != end; ++it) {
        // Indexing the map creates the entry even when the loop below finds no person.
        auto& list = boxes.people[std::stoull((*it)[1])];
        // The regex iterators point into the string they search, so the match is copied into a
        // named string that outlives the loop. The fields of each person are copied for the same
        // reason.
        const std::string inside = (*it)[2];
        for (std::sregex_iterator p(inside.begin(), inside.end(), person); p != end; ++p) {
            const std::string fields = (*p)[1];
            std::map<std::string, double> values;
            for (std::sregex_iterator f(fields.begin(), fields.end(), field); f != end; ++f)
                values[(*f)[1]] = std::stod((*f)[2]);
            list.push_back(values);
        }
    }
    return boxes;
}

// The coverage of a picture loaded by ImageIO: alpha > 0, indexed top-down.
bool covered(const headless::Image& image, int x, int y) {
    // Positions outside the picture count as uncovered, so callers may probe one pixel beyond an
    // edge.
    if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height)) return false;
    return image.rgba[(std::size_t(image.height - 1 - y) * image.width + std::size_t(x)) * 4 + 3] > 0;
}

// True when some covered pixel lies in the rectangle [x0, x1] x [y0, y1] (inclusive, top-down).
bool anyCovered(const headless::Image& image, int x0, int y0, int x1, int y1) {
    // Both ends are included, so a strip from x0 - 1 to x0 + 1 is three pixels wide.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (covered(image, x, y)) return true;
    return false;
}

class SynthTest : public ::testing::Test {
protected:
    // The extra arguments follow the common ones. The exit code is not checked here, so each test
    // has to do that before it reads any output.
    ToolRun synth(const std::string& output, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"synth", "-o", folder_.file(output), "-s", "160x90", "-n",
                                              std::to_string(kFrames), "-q"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runFfglhost(arguments);
    }
    // Frame `index` of a sequence written as PREFIX_%03d.png; the test fails when it cannot be read.
    headless::Image frame(const std::string& prefix, int index) {
        char name[32];
        std::snprintf(name, sizeof name, "_%03d.png", index);
        headless::Image image;
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value. The failure is recorded
        // and a possibly empty image returned, so callers check HasFailure() before they use it.
        EXPECT_TRUE(headless::loadImage(folder_.file(prefix + name), image, error)) << error;
        return image;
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
        // No --boxes is given here, so the boxes are read from the default place: "p1_%03d.png"
        // has its boxes in "p1.boxes.csv".
        ASSERT_TRUE(ffglhost::synth::readBoxesCsv(folder_.file(prefix + ".boxes.csv"), frames, error)) << error;
        std::size_t framesWithPeople = 0;
        for (int index = 0; index < kFrames; ++index) {
            const headless::Image image = frame(prefix, index);
            // HasFailure() covers the whole test so far, so a failed expectation in one frame also
            // stops the test at the next frame.
            ASSERT_FALSE(HasFailure()) << prefix << " frame " << index;
            const Bounds matte = matteBounds(image);
            // Collects the union of all boxes of this frame, since the matte shows everybody at
            // once and cannot be split by person.
            Bounds boxes;
            for (const auto& frame : frames)
                if (frame.frame == std::uint64_t(index))
                    for (const auto& box : frame.boxes) {
                        EXPECT_GT(box.width, 0u);
                        EXPECT_LE(box.x + box.width, kWidth);
                        EXPECT_LE(box.y + box.height, kHeight);
                        // A box is a start and a size, while Bounds holds inclusive ends, hence
                        // the -1: x 10 with width 5 covers 10 to 14.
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
        // Without this the test would pass on a clip where nobody ever appears; more than 12 of
        // the 24 frames must show someone.
        EXPECT_GT(framesWithPeople, std::size_t(kFrames / 2)) << prefix;
    }
}

TEST_F(SynthTest, OnePersonsBoxIsTheirMatte) {
    const ToolRun run = synth("one_%03d.png", {"--people", "1", "--seed", "11", "--boxes", folder_.file("one.json")});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const JsonBoxes boxes = readJsonBoxes(readFile(folder_.file("one.json")));
    // at() throws when a field is missing, which fails the test instead of comparing with a
    // made-up 0.
    EXPECT_EQ(boxes.clip.at("width"), kWidth);
    EXPECT_EQ(boxes.clip.at("height"), kHeight);
    EXPECT_EQ(boxes.clip.at("frameCount"), kFrames);
    EXPECT_EQ(boxes.clip.at("seed"), 11);
    std::size_t framesWithTheirBox = 0;
    for (int index = 0; index < kFrames; ++index) {
        const headless::Image image = frame("one", index);
        ASSERT_FALSE(HasFailure()) << "frame " << index;
        const Bounds matte = matteBounds(image);
        const auto listed = boxes.people.find(std::uint64_t(index));
        const std::size_t count = listed == boxes.people.end() ? 0 : listed->second.size();
        // Only people in view are listed: one box where the matte has pixels, none elsewhere.
        ASSERT_EQ(count, matte.empty() ? 0u : 1u) << "frame " << index;
        if (matte.empty()) continue;
        // The assertion above makes sure that the list exists and holds exactly one box.
        const auto& box = listed->second.front();
        EXPECT_EQ(box.at("person"), 1) << "frame " << index;
        // The box covers [x, x + width) x [y, y + height); the matte's bounds are inclusive.
        EXPECT_NEAR(box.at("x"), matte.left, 1) << "frame " << index;
        EXPECT_NEAR(box.at("y"), matte.top, 1) << "frame " << index;
        EXPECT_NEAR(box.at("x") + box.at("width") - 1, matte.right, 1) << "frame " << index;
        EXPECT_NEAR(box.at("y") + box.at("height") - 1, matte.bottom, 1) << "frame " << index;
        ++framesWithTheirBox;
    }
    EXPECT_GT(framesWithTheirBox, std::size_t(kFrames / 2));
}

// With several people the matte is their union: every covered pixel lies in some box (within
// a pixel), and each side of each box touches that person's coverage, or another's in front.
TEST_F(SynthTest, EveryBoxEnclosesAndTouchesThePeopleInTheMatte) {
    const ToolRun run = synth("many_%03d.png", {"--people", "4", "--seed", "3", "--boxes", folder_.file("many.json")});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const JsonBoxes boxes = readJsonBoxes(readFile(folder_.file("many.json")));
    std::size_t framesWithSeveral = 0;
    for (int index = 0; index < kFrames; ++index) {
        const headless::Image image = frame("many", index);
        ASSERT_FALSE(HasFailure()) << "frame " << index;
        const auto listed = boxes.people.find(std::uint64_t(index));
        const std::vector<std::map<std::string, double>> none;
        // Both choices are constant vectors of the same type, so this binds to one of them without
        // a copy; `none` has to live as long as `people`.
        const auto& people = listed == boxes.people.end() ? none : listed->second;
        framesWithSeveral += people.size() > 1;
        for (const auto& box : people) {
            const int x0 = int(box.at("x")), y0 = int(box.at("y"));
            const int x1 = x0 + int(box.at("width")) - 1, y1 = y0 + int(box.at("height")) - 1;
            const std::string which = "frame " + std::to_string(index) + " person " + std::to_string(int(box.at("person")));
            // Each side is probed with a strip three pixels thick along its whole length, which
            // allows an error of one pixel either way.
            EXPECT_TRUE(anyCovered(image, x0 - 1, y0, x0 + 1, y1)) << which << ": left side";
            EXPECT_TRUE(anyCovered(image, x1 - 1, y0, x1 + 1, y1)) << which << ": right side";
            EXPECT_TRUE(anyCovered(image, x0, y0 - 1, x1, y0 + 1)) << which << ": top side";
            EXPECT_TRUE(anyCovered(image, x0, y1 - 1, x1, y1 + 1)) << which << ": bottom side";
        }
        std::size_t outside = 0;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                if (!covered(image, x, y)) continue;
                const bool inABox = std::any_of(people.begin(), people.end(), [&](const auto& box) {
                    // The box is widened by a pixel on every side: x 10 with width 5 covers 10 to
                    // 14 and accepts 9 to 15.
                    return x >= box.at("x") - 1 && x <= box.at("x") + box.at("width") && y >= box.at("y") - 1 &&
                           y <= box.at("y") + box.at("height");
                });
                // Stray pixels are counted and reported once per frame, as a single bad box could
                // otherwise give thousands of failures.
                outside += !inABox;
            }
        EXPECT_EQ(outside, 0u) << "frame " << index << ": covered pixels outside every box";
    }
    EXPECT_GT(framesWithSeveral, std::size_t(kFrames / 2));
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
        // Two unreadable files would both be empty and compare equal, so the first one must have
        // contents.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, readFile(folder_.file(std::string("b") + name))) << "frame " << index;
        // One differing frame is enough; another seed may still give some equal frames.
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
    // Starts at byte 3 and steps by 4 to visit the alpha of each pixel, counting those that are
    // fully transparent.
    for (std::size_t i = 3; i < frames[0].size(); i += 4) transparent += frames[0][i] == 0;
    // With four bytes a pixel, an eighth of the bytes is half of the pixels: 160 x 90 gives 57600
    // bytes, so more than 7200 of the 14400 pixels must be transparent.
    EXPECT_GT(transparent, frames[0].size() / 8);
}

TEST(SynthBoxesPath, SitsBesideTheClip) {
    EXPECT_EQ(ffglhost::synth::defaultBoxesPath("out/clip.mov"), "out/clip.boxes.csv");
    EXPECT_EQ(ffglhost::synth::defaultBoxesPath("out/clip_%04d.png"), "out/clip.boxes.csv");
    // The number pattern and the underscore before it are dropped from the name; when nothing is
    // left, "synth" takes its place.
    EXPECT_EQ(ffglhost::synth::defaultBoxesPath("%04d.png"), "synth.boxes.csv");
}

}  // namespace
