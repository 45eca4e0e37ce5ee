// The crowd effect's body shading under "Bump" and "Shine": an opaque picture whose luma is a
// dome, so that its folds tilt the body's normal every way and the highlight shows where the
// normal faces halfway between the light and the viewer. Every inner pixel is compared with
// the shading worked out on the processor from the picture's own 8-bit values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CrowdOverlayModel.h"
#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "PlacedCrowd.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Grey levels falling from 0.9 at the centre by 9e-5 per squared pixel: at Bump 2 the normal
// meets the highlight direction about 21 pixels right of and 31 above the centre.
int DomeGrey(int x, int y) {
    const float dx = x - kWidth / 2.0f, dy = y - kHeight / 2.0f;
    return int(std::lround(255.0f * (0.9f - 9e-5f * (dx * dx + dy * dy))));
}

std::vector<std::uint8_t> DomePicture() {
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &picture[(std::size_t(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = std::uint8_t(DomeGrey(x, y));
            p[3] = 255;
        }
    return picture;
}

float PictureLuma(int x, int y) {
    const float v = DomeGrey(x, y) / 255.0f;
    return 0.299f * v + 0.587f * v + 0.114f * v;
}

// The shaded body at an inner pixel: the person mask is 1 everywhere, so its wide blur is flat
// and the height slope is the picture's luma two pixels either side times Bump.
std::array<float, 3> ExpectedBody(int x, int y, float bump, float shine) {
    const float hx = (PictureLuma(x + 2, y) - PictureLuma(x - 2, y)) * bump;
    const float hy = (PictureLuma(x, y + 2) - PictureLuma(x, y - 2)) * bump;
    const auto shade = vyrtest::crowd::NormalShade(hx, hy, shine);
    const float k = 0.75f + 0.35f * PictureLuma(x, y);
    return {std::fmin(shade[0] * k, 1.0f), std::fmin(shade[1] * k, 1.0f), std::fmin(shade[2] * k, 1.0f)};
}

struct ShadingCase {
    const char* name;
    float bump, shine;
    float rivalBump, rivalShine;  // a setting the check must tell apart from this one
};

const ShadingCase kCases[] = {
    {"BumpZeroIsFlat", 0.0f, 0.4f, 0.3f, 0.4f},
    {"BumpDefault", 0.3f, 0.4f, 0.0f, 0.4f},
    {"BumpTwo", 2.0f, 0.4f, 0.3f, 0.4f},
    {"ShineZero", 2.0f, 0.0f, 2.0f, 0.4f},
    {"ShineDefault", 2.0f, 0.4f, 2.0f, 0.0f},
    {"ShineOne", 2.0f, 1.0f, 2.0f, 0.4f},
};

class CrowdShading : public vyrtest::GlTest, public ::testing::WithParamInterface<ShadingCase> {};

TEST_P(CrowdShading, BodyFollowsThePicturesFoldsAndTheHighlight) {
    const ShadingCase& c = GetParam();
    vyrtest::PlacedCrowd effect;  // nobody placed: no overlays
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    vyrtest::SetParam(effect, "Inertia", 0.0f);
    vyrtest::SetParam(effect, "Bump", c.bump);
    vyrtest::SetParam(effect, "Shine", c.shine);
    headless::InputTexture input(DomePicture(), kWidth, kHeight);
    headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(vyrtest::RunFrame(effect, input, output, frame / 60.0), FF_SUCCESS);
    const vyrtest::FloatImage image{kWidth, kHeight, output.readFloat()};
    input.release();
    output.release();
    effect.StopGL();

    // Float rounding only: the normal, the 24th power and the luma factor all agree far
    // closer than this; a rival setting must move many pixels by three times as much.
    constexpr float kTolerance = 5e-3f;
    int off = 0, rivalOff = 0;
    std::string first;
    for (int y = 3; y < kHeight - 3; ++y)
        for (int x = 3; x < kWidth - 3; ++x) {
            const auto expected = ExpectedBody(x, y, c.bump, c.shine);
            const auto rival = ExpectedBody(x, y, c.rivalBump, c.rivalShine);
            const auto got = image.at(x, y);
            bool pixelOff = std::fabs(got[3] - 1.0f) > kTolerance, rivalPixelOff = false;
            for (int k = 0; k < 3; ++k) {
                pixelOff |= std::fabs(got[k] - expected[k]) > kTolerance;
                rivalPixelOff |= std::fabs(got[k] - rival[k]) > 3 * kTolerance;
            }
            if (pixelOff && off++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got (" + std::to_string(got[0]) +
                        ", " + std::to_string(got[1]) + ", " + std::to_string(got[2]) + "), expected (" +
                        std::to_string(expected[0]) + ", " + std::to_string(expected[1]) + ", " +
                        std::to_string(expected[2]) + ")";
            rivalOff += rivalPixelOff ? 1 : 0;
        }
    EXPECT_EQ(off, 0) << "first at " << first;
    EXPECT_GT(rivalOff, 50) << "Bump " << c.rivalBump << ", Shine " << c.rivalShine
                            << " would look the same here";
}

INSTANTIATE_TEST_SUITE_P(BumpAndShine, CrowdShading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShadingCase>& info) { return std::string(info.param.name); });

}  // namespace
