// The crowd effect's overlays with people placed at known boxes, against the same overlays
// worked out on the processor (CrowdOverlayModel.h): every pixel of the frame, so a box or
// bone one pixel off, a wrong object-box colour, a missing tag or a person given the wrong
// boxes or skeleton by the id rule fails. The "Mix" control is checked against the renders at
// 0 and 1 here too, with the same placed people.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CrowdOverlayModel.h"
#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "PlacedCrowd.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::PlacedPerson;
using namespace vyrtest::crowd;

// Fine enough that a tag spans two pixel rows and a face box a dozen columns, small enough to
// render in a moment.
constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr float kAspect = float(kWidth) / float(kHeight);
constexpr float kPixel = 1.0f / kHeight;  // one pixel in aspect space

// The picture: one opaque colour everywhere, so the whole frame is one flat body.
constexpr std::array<std::uint8_t, 4> kPictureColour{100, 150, 200, 255};

float Luma(const std::array<float, 3>& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

class CrowdOverlays : public vyrtest::GlTest {
protected:
    std::unique_ptr<vyrtest::PlacedCrowd> effect;

    void SetUp() override {
        vyrtest::GlTest::SetUp();
        if (IsSkipped()) return;
        effect = std::make_unique<vyrtest::PlacedCrowd>();
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
        // Body inertia would move the effect's coordinate with the body; these pictures stand
        // still, and with it off the overlays are exactly where their formulas put them.
        Set("Inertia", 0.0f);
    }
    void TearDown() override {
        if (effect) effect->StopGL();
        vyrtest::GlTest::TearDown();
    }

    void Set(const char* name, float value) { vyrtest::SetParam(*effect, name, value); }
    void Apply(const OverlayControls& controls) {
        Set("Boxes", controls.boxes);
        Set("Object_Boxes", controls.objectBoxes);
        Set("Skeleton", controls.skeleton);
        Set("Labels", controls.labels);
    }

    // A few frames (the fields settle) of `picture` (premultiplied RGBA8, rows bottom-up).
    vyrtest::FloatImage Render(const std::vector<std::uint8_t>& picture, int frames = 3) {
        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < frames; ++frame)
            EXPECT_EQ(vyrtest::RunFrame(*effect, input, output, frame / 60.0), FF_SUCCESS);
        vyrtest::FloatImage image{int(kWidth), int(kHeight), output.readFloat()};
        input.release();
        output.release();
        return image;
    }

    static std::vector<std::uint8_t> Uniform(std::array<std::uint8_t, 4> colour) {
        std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = colour[i % 4];
        return picture;
    }
};

// Aspect-space centre of pixel (x, y).
Vec2 PixelCentre(int x, int y) { return {(x + 0.5f) / kWidth * kAspect, (y + 0.5f) / kHeight}; }

// The people's layouts with the id hashes nudged down, not at all, and up by the GPU's
// rounding of them (see Layout); a rendered pixel passes when it lies within the range of the
// three.
using LayoutVariants = std::array<std::vector<PersonLayout>, 3>;

LayoutVariants Layouts(const std::vector<PlacedPerson>& people, const OverlayControls& controls) {
    LayoutVariants variants;
    const float nudges[3] = {-2e-4f, 0.0f, 2e-4f};
    for (int v = 0; v < 3; ++v)
        for (const auto& person : people) variants[v].push_back(Layout(person, controls, kAspect, nudges[v]));
    return variants;
}

// The placed people's overlays over the flat body of the uniform picture, compared pixel by
// pixel with `image`. Answers the number of pixels off, by what the model has on top there,
// and keeps the first one of each kind for the report.
struct Comparison {
    std::map<Kind, int> off, decided;
    std::map<Kind, std::string> first;
    int totalOff() const {
        int total = 0;
        for (const auto& [kind, count] : off) total += count;
        return total;
    }
};

Comparison CompareWithModel(const vyrtest::FloatImage& image, const LayoutVariants& layouts,
                            const OverlayControls& controls) {
    const std::array<float, 3> real{kPictureColour[0] / 255.0f, kPictureColour[1] / 255.0f, kPictureColour[2] / 255.0f};
    // A flat body: no height slope anywhere, shaded by the default Shine 0.4 and the luma factor.
    const std::array<float, 3> flat = NormalShade(0.0f, 0.0f, 0.4f);
    const float k = 0.75f + 0.35f * Luma(real);
    // Beyond the bracketed layouts, float rounding only: an edge's smoothstep moves by far
    // less than this, while a one-pixel shift moves it by about 0.5.
    constexpr float kTolerance = 0.01f;
    Comparison result;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgba low{1, 1, 1, 1}, high{0, 0, 0, 1};
            bool ambiguous = false;
            Kind top = Kind::Body;
            for (int v = 0; v < 3; ++v) {
                const OverlaySample sample = OverlayAt(layouts[v], controls, PixelCentre(x, y), kPixel);
                ambiguous |= sample.ambiguous;
                if (v == 1) top = sample.top;
                for (int c = 0; c < 3; ++c) {
                    const float under = sample.showReal ? real[c] : flat[c] * k;
                    const float value = sample.lines[c] + (1.0f - sample.lines[3]) * under;
                    low[c] = std::min(low[c], value);
                    high[c] = std::max(high[c], value);
                }
            }
            if (ambiguous) continue;
            ++result.decided[top];
            const auto actual = image.at(x, y);
            bool off = false;
            for (int c = 0; c < 4; ++c) off |= actual[c] < low[c] - kTolerance || actual[c] > high[c] + kTolerance;
            if (!off) continue;
            if (result.off[top]++ == 0)
                result.first[top] = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): got (" +
                                    std::to_string(actual[0]) + ", " + std::to_string(actual[1]) + ", " +
                                    std::to_string(actual[2]) + "), expected from (" + std::to_string(low[0]) + ", " +
                                    std::to_string(low[1]) + ", " + std::to_string(low[2]) + ") to (" +
                                    std::to_string(high[0]) + ", " + std::to_string(high[1]) + ", " +
                                    std::to_string(high[2]) + ")";
        }
    return result;
}

// The same layouts with every overlay moved one pixel to the right.
LayoutVariants ShiftedOnePixel(LayoutVariants variants) {
    for (auto& layouts : variants)
        for (auto& layout : layouts) {
            for (auto& box : layout.boxes) box.centre[0] += kPixel;
            for (auto& bone : layout.bones) {
                bone[0][0] += kPixel;
                bone[1][0] += kPixel;
            }
        }
    return variants;
}

struct OverlayCase {
    const char* what;
    OverlayControls controls;
    std::vector<PlacedPerson> people;
    std::vector<Kind> mustShow;  // kinds the frame must have on top in many decided pixels
};

const OverlayCase kOverlayCases[] = {
    {"face boxes and tags on three people of different builds",
     {1.0f, 0.0f, 0.0f, 1.0f},
     {{{0.05f, 0.1f, 0.3f, 0.9f}, 3.0f}, {{0.38f, 0.15f, 0.62f, 0.85f}, 6.0f}, {{0.7f, 0.05f, 0.95f, 0.95f}, 9.0f}},
     {Kind::FaceOutline, Kind::Tag, Kind::RealPicture}},
    // Id 13 is offered both object boxes, id 1 only the one near the feet, ids 12 and 2 none
    // (12 falls just short of both thresholds: 0.637 against 0.65, 0.947 against 0.95).
    {"object boxes by the id rule, pink, with their tags",
     {0.0f, 1.0f, 0.0f, 1.0f},
     {{{0.02f, 0.1f, 0.24f, 0.9f}, 13.0f},
      {{0.27f, 0.1f, 0.49f, 0.9f}, 1.0f},
      {{0.52f, 0.1f, 0.74f, 0.9f}, 12.0f},
      {{0.77f, 0.1f, 0.99f, 0.9f}, 2.0f}},
     {Kind::ObjectOutline, Kind::Tag, Kind::RealPicture}},
    {"everything at once, overlapping people drawn in upload order",
     {1.0f, 1.0f, 1.0f, 1.0f},
     {{{0.1f, 0.05f, 0.45f, 0.95f}, 13.0f}, {{0.3f, 0.1f, 0.6f, 0.8f}, 4.0f}, {{0.62f, 0.2f, 0.9f, 0.9f}, 3.0f}},
     {Kind::FaceOutline, Kind::ObjectOutline, Kind::Tag, Kind::Bone, Kind::RealPicture}},
};

class CrowdOverlayCases : public CrowdOverlays, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(CrowdOverlayCases, EveryPixelMatchesTheWorkedOutOverlays) {
    const OverlayCase& c = GetParam();
    Apply(c.controls);
    effect->people = c.people;
    const vyrtest::FloatImage image = Render(Uniform(kPictureColour));

    const auto layouts = Layouts(c.people, c.controls);
    const Comparison comparison = CompareWithModel(image, layouts, c.controls);
    for (const auto& [kind, count] : comparison.off)
        ADD_FAILURE() << count << " pixels off where the model shows the " << KindName(kind) << "; first at "
                      << comparison.first.at(kind);
    for (Kind kind : c.mustShow)
        EXPECT_GT(comparison.decided.count(kind) ? comparison.decided.at(kind) : 0, 8)
            << "the case shows too little " << KindName(kind) << " to test it";

    // The comparison tells a frame with the overlays one pixel further right from this one.
    EXPECT_GT(CompareWithModel(image, ShiftedOnePixel(layouts), c.controls).totalOff(), 40)
        << "a one-pixel shift would go unnoticed";
}

INSTANTIATE_TEST_SUITE_P(PlacedPeople, CrowdOverlayCases, ::testing::ValuesIn(kOverlayCases),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p && *p != ','; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(CrowdOverlays, ObjectBoxesAreThoseOfTheIdRuleInPinkWithTheirTags) {
    const OverlayCase& c = kOverlayCases[1];
    Apply(c.controls);
    effect->people = c.people;
    const vyrtest::FloatImage image = Render(Uniform(kPictureColour));
    const auto layouts = Layouts(c.people, c.controls);

    // How many object boxes each person has by the rule: 2, 1, 0, 0.
    const int expectedCounts[] = {2, 1, 0, 0};
    for (const auto& variant : layouts)
        for (std::size_t i = 0; i < variant.size(); ++i)
            EXPECT_EQ(int(variant[i].boxes[1].shown) + int(variant[i].boxes[2].shown), expectedCounts[i])
                << "id " << c.people[i].id;

    EXPECT_EQ(CompareWithModel(image, layouts, c.controls).totalOff(), 0);
    // Rivals the comparison must reject: object boxes in the face box's cyan, no tags, every
    // id offered both object boxes.
    auto cyan = layouts;
    for (auto& variant : cyan)
        for (auto& layout : variant) layout.boxes[1].colour = layout.boxes[2].colour = kFaceColour;
    EXPECT_GT(CompareWithModel(image, cyan, c.controls).totalOff(), 40) << "cyan object boxes would pass";
    OverlayControls noTags = c.controls;
    noTags.labels = 0.0f;
    EXPECT_GT(CompareWithModel(image, layouts, noTags).totalOff(), 12) << "missing tags would pass";
    auto everyone = layouts;
    for (auto& variant : everyone)
        for (auto& layout : variant) layout.boxes[1].shown = layout.boxes[2].shown = true;
    EXPECT_GT(CompareWithModel(image, everyone, c.controls).totalOff(), 40) << "boxes for every id would pass";
}

TEST_F(CrowdOverlays, FractionalSkeletonGoesToTheIdsBelowTheShare) {
    // Sixteen people side by side, ids 1 to 16, only skeletons drawn.
    OverlayControls controls{0.0f, 0.0f, 0.5f, 0.0f};
    std::vector<PlacedPerson> people;
    for (int i = 0; i < 16; ++i) people.push_back({{i / 16.0f + 0.005f, 0.1f, (i + 1) / 16.0f - 0.005f, 0.9f}, i + 1.0f});
    Apply(controls);
    effect->people = people;
    const vyrtest::FloatImage image = Render(Uniform(kPictureColour));
    const auto layouts = Layouts(people, controls);

    // About half of them carry a skeleton: those whose third layout number is below 0.5.
    int withSkeleton = 0;
    for (std::size_t i = 0; i < people.size(); ++i) {
        withSkeleton += layouts[1][i].skeleton ? 1 : 0;
        // On the spine, between neck and hip: white where there is a skeleton.
        const float x = (people[i].box[0] + people[i].box[2]) / 2 * kWidth;
        const auto spine = image.at(int(x), int(0.6f * kHeight));
        EXPECT_EQ(spine[0] > 0.9f && spine[1] > 0.9f, layouts[1][i].skeleton) << "id " << people[i].id;
    }
    EXPECT_GE(withSkeleton, 5);
    EXPECT_LE(withSkeleton, 11);
    EXPECT_EQ(CompareWithModel(image, layouts, controls).totalOff(), 0);
}

// ---- Mix

// A picture that is part transparent, part half covered and part opaque, with people on it.
std::vector<std::uint8_t> MixedCoveragePicture() {
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &picture[(std::size_t(y) * kWidth + x) * 4];
            if (x < kWidth / 3) continue;  // transparent
            const bool half = x < 2 * kWidth / 3;
            const int alpha = half ? 128 : 255;
            const int colour[3] = {int(40 + x % 150), int(60 + y), 180};
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(colour[c] * alpha / 255);
            p[3] = std::uint8_t(alpha);
        }
    return picture;
}

TEST_F(CrowdOverlays, MixBlendsStraightColourAndCoverageBetweenInputAndEffect) {
    OverlayControls controls{1.0f, 1.0f, 1.0f, 1.0f};
    Apply(controls);
    Set("Background", 1.0f);  // the effect covers the whole frame; the input does not
    effect->people = {{{0.1f, 0.1f, 0.4f, 0.9f}, 13.0f}, {{0.45f, 0.1f, 0.9f, 0.9f}, 3.0f}};
    const std::vector<std::uint8_t> picture = MixedCoveragePicture();
    Set("Mix", 0.0f);
    const vyrtest::FloatImage input = Render(picture);
    Set("Mix", 1.0f);
    const vyrtest::FloatImage full = Render(picture);

    const auto straight = [](const std::array<float, 4>& p, int c) { return p[3] > 1e-4f ? p[c] / p[3] : 0.0f; };
    for (const float mix : {0.25f, 0.5f, 0.75f}) {
        Set("Mix", mix);
        const vyrtest::FloatImage blended = Render(picture);
        int off = 0;
        std::string first;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                const auto a = input.at(x, y), b = full.at(x, y), got = blended.at(x, y);
                // Straight colours and coverages mix linearly; the result is premultiplied again.
                const float alpha = a[3] + (b[3] - a[3]) * mix;
                std::array<float, 4> expected{0, 0, 0, alpha};
                for (int c = 0; c < 3; ++c)
                    expected[c] = (straight(a, c) + (straight(b, c) - straight(a, c)) * mix) * alpha;
                for (int c = 0; c < 4; ++c)
                    if (std::fabs(got[c] - expected[c]) > 2e-3f) {
                        if (off++ == 0)
                            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                                    std::to_string(c) + ": " + std::to_string(got[c]) + " instead of " +
                                    std::to_string(expected[c]);
                        break;
                    }
            }
        EXPECT_EQ(off, 0) << "Mix " << mix << ", first at " << first;
    }
    // The two ends differ enough for the blend to mean something: the effect covers the
    // transparent third, which the input leaves empty.
    EXPECT_NEAR(input.at(10, 10)[3], 0.0f, 1e-4f);
    EXPECT_NEAR(full.at(10, 10)[3], 1.0f, 1e-4f);
}

}  // namespace
