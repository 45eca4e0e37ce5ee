// The crowd effect's loop over tracked people visits at each pixel only the people whose
// drawing can reach it. The same placed people are rendered by the effect as built and by the
// effect assembled with that test compiled out (every person visited at every pixel), into
// float targets: the two pictures must be the same in every pixel, for people side by side,
// overlapping, at and beyond the picture's edges, of every build, with each overlay on and
// off. A reach with no room for the outlines' and bones' fades must fail the comparison, so
// pixels just outside the reach are known to be covered.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "PlacedCrowd.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::PlacedPerson;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

constexpr const char* kReachOn = "#define QELT_TRACK_REACH 1";
constexpr const char* kMarginDefine = "#define QELT_REACH_MARGIN 3.0";

// The placed crowd with one line of its assembled main program replaced before the program
// is built; `found` tells whether the line was there.
class AlteredCrowd : public vyrtest::PlacedCrowd {
public:
    AlteredCrowd(const std::string& line, const std::string& replacement) {
        std::string code = GetMainFragmentCode();
        const std::size_t at = code.find(line);
        found = at != std::string::npos;
        if (found) code.replace(at, line.size(), replacement);
        SetFragmentShader(code);
    }
    bool found = false;
};

// An opaque picture with colour ramps and a checker, so that the real picture shown inside a
// box differs from the shaded body everywhere.
std::vector<std::uint8_t> RampPicture() {
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &picture[(std::size_t(y) * kWidth + x) * 4];
            p[0] = std::uint8_t(x * 255 / kWidth);
            p[1] = std::uint8_t(((x / 7 + y / 7) % 2) ? 200 : 90);
            p[2] = std::uint8_t(y * 255 / kHeight);
            p[3] = 255;
        }
    return picture;
}

// Boxes chosen so that the reach's every side is met: neighbours closer than their reaches,
// people overlapping, at each edge of the picture and beyond it, a box wider than tall, one
// so narrow that its face box sticks out sideways (the widest reach), one too short to draw,
// and a box given right to left. Id 13 shows both object boxes, 1 the one near the feet
// (see the crowd overlay tests); the other ids none.
const std::vector<PlacedPerson> kCrowd = {
    {{0.02f, 0.10f, 0.12f, 0.80f}, 13.0f},   // left edge region, both object boxes
    {{0.13f, 0.12f, 0.22f, 0.85f}, 1.0f},    // neighbour closer than the reaches
    {{0.18f, 0.30f, 0.40f, 0.95f}, 4.0f},    // overlapping the one before
    {{0.45f, 0.05f, 0.47f, 0.90f}, 13.0f},   // very narrow: face and object boxes stick out
    {{0.55f, 0.40f, 0.95f, 0.70f}, 3.0f},    // wider than tall
    {{-0.05f, -0.10f, 0.08f, 0.40f}, 1.0f},  // beyond the left and bottom edges
    {{0.90f, 0.60f, 1.05f, 1.02f}, 13.0f},   // beyond the right and top edges
    {{0.60f, 0.05f, 0.70f, 0.08f}, 13.0f},   // too short to draw anything
    {{0.85f, 0.08f, 0.74f, 0.55f}, 1.0f},    // given right to left
    {{0.30f, 0.02f, 0.52f, 0.50f}, 13.0f},   // overlapping two others
};

struct ReachCase {
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
};

const ReachCase kCases[] = {
    {"every overlay at full", {{"Boxes", 1.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 1.0f}, {"Labels", 1.0f}}},
    {"defaults", {}},
    {"face boxes off", {{"Boxes", 0.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 1.0f}, {"Labels", 1.0f}}},
    {"object boxes off", {{"Boxes", 1.0f}, {"Object_Boxes", 0.0f}, {"Skeleton", 1.0f}, {"Labels", 1.0f}}},
    {"skeleton off", {{"Boxes", 1.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 0.0f}, {"Labels", 1.0f}}},
    {"labels off at the threshold", {{"Boxes", 1.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 1.0f}, {"Labels", 0.5f}}},
    {"every overlay off", {{"Boxes", 0.0f}, {"Object_Boxes", 0.0f}, {"Skeleton", 0.0f}, {"Labels", 0.0f}}},
    {"white background, half the skeletons, body inertia on",
     {{"Background", 1.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 0.5f}, {"Inertia", 1.0f}}},
    {"source background with relief",
     {{"Background", 2.0f}, {"Skeleton", 1.0f}, {"Volume_3D", 0.7f}, {"Studio_3D", 0.6f}}},
};

class CrowdTrackReach : public vyrtest::GlTest, public ::testing::WithParamInterface<ReachCase> {
protected:
    // Three frames (the fields settle) of the crowd through `effect` with `settings`, inertia
    // off unless the settings turn it on.
    vyrtest::FloatImage Render(vyrtest::PlacedCrowd& effect, const std::vector<std::pair<const char*, float>>& settings) {
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        EXPECT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
        vyrtest::SetParam(effect, "Inertia", 0.0f);
        for (const auto& [name, value] : settings) vyrtest::SetParam(effect, name, value);
        effect.people = kCrowd;
        headless::InputTexture input(RampPicture(), kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(vyrtest::RunFrame(effect, input, output, frame / 60.0), FF_SUCCESS);
        vyrtest::FloatImage image{int(kWidth), int(kHeight), output.readFloat()};
        input.release();
        output.release();
        effect.StopGL();
        return image;
    }

    // Pixels whose colour differs at all, and the first of them for the report.
    static int DifferingPixels(const vyrtest::FloatImage& a, const vyrtest::FloatImage& b, std::string& first) {
        int count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const auto p = a.at(x, y), q = b.at(x, y);
                if (p == q) continue;
                if (count++ == 0)
                    first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): (" + std::to_string(p[0]) +
                            ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) +
                            ") against (" + std::to_string(q[0]) + ", " + std::to_string(q[1]) + ", " +
                            std::to_string(q[2]) + ", " + std::to_string(q[3]) + ")";
            }
        return count;
    }
};

TEST_P(CrowdTrackReach, PictureIsTheSameAsWithEveryoneVisitedAtEveryPixel) {
    const ReachCase& c = GetParam();
    vyrtest::PlacedCrowd built;
    AlteredCrowd everyone(kReachOn, "#define QELT_TRACK_REACH 0");
    ASSERT_TRUE(everyone.found) << "the main program has no reach switch";
    const vyrtest::FloatImage withReach = Render(built, c.settings);
    const vyrtest::FloatImage withoutReach = Render(everyone, c.settings);
    std::string first;
    EXPECT_EQ(DifferingPixels(withReach, withoutReach, first), 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(PlacedPeople, CrowdTrackReach, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p && *p != ','; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The comparison above would notice a reach that ends too early: with no margin for the
// outlines' 1.3-pixel and the bones' 1.8-pixel fades, the pixels just outside the shapes lose
// them.
TEST_F(CrowdTrackReach, ReachWithoutTheFadesMarginLosesPixelsJustOutside) {
    const std::vector<std::pair<const char*, float>> settings = kCases[0].settings;
    AlteredCrowd everyone(kReachOn, "#define QELT_TRACK_REACH 0");
    AlteredCrowd tight(kMarginDefine, "#define QELT_REACH_MARGIN 0.0");
    ASSERT_TRUE(tight.found) << "the main program has no reach margin";
    const vyrtest::FloatImage withoutReach = Render(everyone, settings);
    const vyrtest::FloatImage tooTight = Render(tight, settings);
    std::string first;
    EXPECT_GT(DifferingPixels(tooTight, withoutReach, first), 20);
}

}  // namespace
