// The crowd effect with "Pose" at "Network" on a placed person whose landmarks the test gives:
// every pixel against the overlays worked out on the processor from those landmarks (bones
// between the landmark joints where both ends are seen, the face box around the face, object
// boxes around the chosen hand and foot), a raised hand above the person's box still drawn,
// an unseen elbow taking its bones away, and a person whose pose flag is below 0.5 drawn
// exactly as in Box mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CrowdOverlayModel.h"
#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "PlacedCrowd.h"
#include "effects/CrowdPoseGeometry.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::PlacedPerson;
using namespace vyrtest::crowd;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr float kAspect = float(kWidth) / float(kHeight);
constexpr float kPixel = 1.0f / kHeight;
constexpr std::array<std::uint8_t, 4> kPictureColour{100, 150, 200, 255};
const std::array<float, 3> kReal{100 / 255.0f, 150 / 255.0f, 200 / 255.0f};

// Id 13 is offered both object boxes; every overlay on, tags too.
const PlacedPerson kPerson{{0.3f, 0.1f, 0.6f, 0.9f}, 13.0f};
const OverlayControls kAllOverlays{1.0f, 1.0f, 1.0f, 1.0f};

// A person facing the camera, in picture uv, the left hand (15) raised above the box's top.
vyrfx::PoseNow Standing() {
    vyrfx::PoseNow pose;
    pose.present = true;
    pose.flag = 0.98f;
    const std::pair<int, std::array<float, 2>> points[] = {
        {0, {0.45f, 0.79f}},   {1, {0.455f, 0.81f}}, {2, {0.46f, 0.81f}},  {3, {0.465f, 0.81f}},
        {4, {0.445f, 0.81f}},  {5, {0.44f, 0.81f}},  {6, {0.435f, 0.81f}}, {7, {0.472f, 0.80f}},
        {8, {0.428f, 0.80f}},  {9, {0.455f, 0.77f}}, {10, {0.445f, 0.77f}}, {11, {0.5f, 0.7f}},
        {12, {0.4f, 0.7f}},    {13, {0.53f, 0.8f}},  {14, {0.37f, 0.58f}}, {15, {0.56f, 0.95f}},
        {16, {0.36f, 0.46f}},  {23, {0.48f, 0.45f}}, {24, {0.42f, 0.45f}}, {25, {0.49f, 0.28f}},
        {26, {0.41f, 0.28f}},  {27, {0.5f, 0.13f}},  {28, {0.4f, 0.13f}}};
    for (const auto& [i, uv] : points) {
        pose.points[2 * i] = uv[0];
        pose.points[2 * i + 1] = uv[1];
    }
    pose.visibility.fill(-4.0f);
    for (const auto& point : points) pose.visibility[point.first] = 3.0f;
    return pose;
}

Vec2 Landmark(const vyrfx::PoseNow& pose, int i) { return {pose.points[2 * i] * kAspect, pose.points[2 * i + 1]}; }
bool Seen(const vyrfx::PoseNow& pose, int i) { return pose.visibility[i] >= 0.0f; }

// The overlays as the landmarks place them, worked out here from the rules: the box geometry
// where nothing is seen, bones between seen joints (the neck and hip the midpoints of the
// shoulders and hips), the face box centred on the seen face points, half-width the larger of
// 1.3 times their half extent across and 3 times their half extent up and down, object box 1 on
// the ankle and 2 on the wrist of the person's left (h.y, h.z >= 0.5) or right side.
PersonLayout PoseLayout(const vyrfx::PoseNow& pose, float hashNudge) {
    PersonLayout layout = Layout(kPerson, kAllOverlays, kAspect, hashNudge);
    if (!pose.present) return layout;
    auto h = vyrtest::Hash32(kPerson.id, 2.0f);
    for (float& v : h) v += hashNudge;
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int i = 0; i <= 10; ++i)
        if (Seen(pose, i))
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], Landmark(pose, i)[k]);
                hi[k] = std::max(hi[k], Landmark(pose, i)[k]);
            }
    const float height = kPerson.box[3] - kPerson.box[1];
    const float k = std::clamp(std::max(1.3f * 0.5f * (hi[0] - lo[0]), 3.0f * 0.5f * (hi[1] - lo[1])), 0.02f * height,
                               0.5f * height);
    layout.boxes[0].centre = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1])};
    layout.boxes[0].half = {k, 1.15f * k};
    const int foot = h[1] >= 0.5f ? 27 : 28, hand = h[2] >= 0.5f ? 15 : 16;
    if (Seen(pose, foot)) layout.boxes[1].centre = Landmark(pose, foot);
    if (Seen(pose, hand)) layout.boxes[2].centre = Landmark(pose, hand);

    struct End {
        int a, b;
    };
    const auto joint = [&](End e) {
        const Vec2 pa = Landmark(pose, e.a), pb = Landmark(pose, e.b);
        return Vec2{0.5f * (pa[0] + pb[0]), 0.5f * (pa[1] + pb[1])};
    };
    const End head{0, 0}, neck{11, 12}, hip{23, 24};
    const std::array<End, 2> bones[] = {
        {head, neck}, {neck, hip}, {End{12, 12}, End{11, 11}}, {End{12, 12}, End{14, 14}}, {End{14, 14}, End{16, 16}},
        {End{11, 11}, End{13, 13}}, {End{13, 13}, End{15, 15}}, {End{24, 24}, End{23, 23}}, {End{24, 24}, End{26, 26}},
        {End{26, 26}, End{28, 28}}, {End{23, 23}, End{25, 25}}, {End{25, 25}, End{27, 27}}};
    layout.bones.clear();
    for (const auto& bone : bones) {
        const bool seen = Seen(pose, bone[0].a) && Seen(pose, bone[0].b) && Seen(pose, bone[1].a) && Seen(pose, bone[1].b);
        if (seen) layout.bones.push_back({joint(bone[0]), joint(bone[1])});
    }
    return layout;
}

class CrowdPose : public vyrtest::GlTest {
protected:
    std::unique_ptr<vyrtest::PlacedCrowd> effect;

    void SetUp() override {
        vyrtest::GlTest::SetUp();
        if (IsSkipped()) return;
        effect = std::make_unique<vyrtest::PlacedCrowd>();
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
        // Overlays exactly where their formulas put them (see CrowdOverlayTest).
        vyrtest::SetParam(*effect, "Inertia", 0.0f);
        vyrtest::SetParam(*effect, "Boxes", kAllOverlays.boxes);
        vyrtest::SetParam(*effect, "Object_Boxes", kAllOverlays.objectBoxes);
        vyrtest::SetParam(*effect, "Skeleton", kAllOverlays.skeleton);
        vyrtest::SetParam(*effect, "Labels", kAllOverlays.labels);
        effect->people = {kPerson};
    }
    void TearDown() override {
        if (effect) effect->StopGL();
        vyrtest::GlTest::TearDown();
    }

    vyrtest::FloatImage Render(const char* poseMode, const vyrfx::PoseNow& pose) {
        vyrtest::SetParam(*effect, "Pose", std::string(poseMode) == "Network" ? 1.0f : 0.0f);
        effect->poses = {pose};
        std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = kPictureColour[i % 4];
        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(vyrtest::RunFrame(*effect, input, output, frame / 60.0), FF_SUCCESS);
        vyrtest::FloatImage image{int(kWidth), int(kHeight), output.readFloat()};
        input.release();
        output.release();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return image;
    }
};

// Pixels off the model (the layout bracketed by the GPU's rounding of the id's hash, as in
// CrowdOverlayTest); the first one for the report.
int PixelsOff(const vyrtest::FloatImage& image, const std::array<PersonLayout, 3>& layouts, std::string& first) {
    const std::array<float, 3> flat = NormalShade(0.0f, 0.0f, 0.4f);
    const float k = 0.75f + 0.35f * (0.299f * kReal[0] + 0.587f * kReal[1] + 0.114f * kReal[2]);
    int off = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgba low{1, 1, 1, 1}, high{0, 0, 0, 1};
            bool ambiguous = false;
            for (const PersonLayout& layout : layouts) {
                const OverlaySample s =
                    OverlayAt({layout}, kAllOverlays, {(x + 0.5f) / kWidth * kAspect, (y + 0.5f) / kHeight}, kPixel);
                ambiguous |= s.ambiguous;
                for (int c = 0; c < 3; ++c) {
                    const float value = s.lines[c] + (1.0f - s.lines[3]) * (s.showReal ? kReal[c] : flat[c] * k);
                    low[c] = std::min(low[c], value);
                    high[c] = std::max(high[c], value);
                }
            }
            if (ambiguous) continue;
            const auto got = image.at(x, y);
            bool bad = false;
            for (int c = 0; c < 4; ++c) bad |= got[c] < low[c] - 0.01f || got[c] > high[c] + 0.01f;
            if (bad && off++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got[0]) + ", " +
                        std::to_string(got[1]) + ", " + std::to_string(got[2]);
        }
    return off;
}

std::array<PersonLayout, 3> Bracketed(const vyrfx::PoseNow& pose) {
    return {PoseLayout(pose, -2e-4f), PoseLayout(pose, 0.0f), PoseLayout(pose, 2e-4f)};
}

bool White(const std::array<float, 4>& p) { return p[0] > 0.85f && p[1] > 0.85f && p[2] > 0.85f; }
bool RealPicture(const std::array<float, 4>& p) {
    return std::fabs(p[0] - kReal[0]) < 0.01f && std::fabs(p[1] - kReal[1]) < 0.01f && std::fabs(p[2] - kReal[2]) < 0.01f;
}
std::array<float, 4> At(const vyrtest::FloatImage& image, Vec2 p) {
    return image.at(int(p[0] / kAspect * kWidth), int(p[1] * kHeight));
}
Vec2 Mid(Vec2 a, Vec2 b) { return {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1])}; }

struct PoseCase {
    const char* what;
    std::vector<int> unseen;      // landmarks made invisible
    std::vector<std::array<int, 2>> boneOn, boneOff;  // landmark pairs whose midpoints must be white / not
};

const PoseCase kPoseCases[] = {
    {"every joint seen, the left hand raised above the box", {}, {{13, 15}, {11, 13}, {25, 27}, {12, 14}}, {}},
    {"the right elbow unseen takes its two bones away", {14}, {{13, 15}, {26, 28}}, {{12, 14}, {14, 16}}},
};

class CrowdPoseCases : public CrowdPose, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(CrowdPoseCases, EveryPixelMatchesTheOverlaysOfTheLandmarks) {
    if (IsSkipped()) return;
    vyrfx::PoseNow pose = Standing();
    for (int i : GetParam().unseen) pose.visibility[i] = -2.0f;
    const vyrtest::FloatImage image = Render("Network", pose);
    std::string first;
    EXPECT_EQ(PixelsOff(image, Bracketed(pose), first), 0) << "first at " << first;
    for (const auto& bone : GetParam().boneOn)
        EXPECT_TRUE(White(At(image, Mid(Landmark(pose, bone[0]), Landmark(pose, bone[1])))))
            << "bone " << bone[0] << "-" << bone[1];
    for (const auto& bone : GetParam().boneOff)
        EXPECT_FALSE(White(At(image, Mid(Landmark(pose, bone[0]), Landmark(pose, bone[1])))))
            << "bone " << bone[0] << "-" << bone[1];

    // The comparison tells these overlays from the box geometry's.
    vyrfx::PoseNow none;
    EXPECT_GT(PixelsOff(image, Bracketed(none), first), 100) << "the box geometry would pass";
}

INSTANTIATE_TEST_SUITE_P(PlacedPose, CrowdPoseCases, ::testing::ValuesIn(kPoseCases),
                         [](const ::testing::TestParamInfo<PoseCase>& info) {
                             return info.index == 0 ? std::string("EveryJointSeen") : std::string("ElbowUnseen");
                         });

TEST_F(CrowdPose, TheFaceBoxHoldsTheFaceAndTheObjectBoxesTheChosenHandAndFoot) {
    if (IsSkipped()) return;
    const vyrfx::PoseNow pose = Standing();
    const vyrtest::FloatImage image = Render("Network", pose);
    const vyrfx::CrowdPoseLayout layout = vyrfx::CrowdPoseLayoutFor(pose, kPerson.box.data(), kAspect);
    ASSERT_TRUE(layout.face);
    for (int i = 0; i <= 10; ++i) {
        const Vec2 p = Landmark(pose, i);
        EXPECT_LT(std::fabs(p[0] - layout.faceCentre[0]), layout.faceHalf[0]) << "face point " << i;
        EXPECT_LT(std::fabs(p[1] - layout.faceCentre[1]), layout.faceHalf[1]) << "face point " << i;
    }
    // The face shows in its real colours: inside the face box, away from the bones.
    for (int i : {1, 3, 4, 6, 7, 8}) EXPECT_TRUE(RealPicture(At(image, Landmark(pose, i)))) << "face point " << i;

    const auto h = vyrtest::Hash32(kPerson.id, 2.0f);
    const int foot = h[1] >= 0.5f ? 27 : 28, hand = h[2] >= 0.5f ? 15 : 16;
    const Vec2 beside{0.012f, 0.0f};  // off the limb's bones, inside its box
    const Vec2 f = Landmark(pose, foot), w = Landmark(pose, hand);
    EXPECT_TRUE(RealPicture(At(image, {f[0] + beside[0], f[1]}))) << "foot " << foot;
    EXPECT_TRUE(RealPicture(At(image, {w[0] + beside[0], w[1]}))) << "hand " << hand;
    // Where the box geometry puts object box 2 there is the shaded body now.
    const PersonLayout boxLayout = Layout(kPerson, kAllOverlays, kAspect);
    EXPECT_FALSE(RealPicture(At(image, boxLayout.boxes[2].centre)));
}

TEST_F(CrowdPose, APersonWhosePoseFlagIsLowIsDrawnAsInBoxMode) {
    if (IsSkipped()) return;
    vyrfx::PoseNow pose = Standing();
    const vyrtest::FloatImage box = Render("Box", pose);
    pose.present = false;  // flag below 0.5
    pose.flag = 0.3f;
    const vyrtest::FloatImage network = Render("Network", pose);
    EXPECT_EQ(network.pixels, box.pixels);
    // And the box picture is not the landmarks' picture.
    const vyrtest::FloatImage posed = Render("Network", Standing());
    EXPECT_NE(posed.pixels, box.pixels);
}

}  // namespace
