// The main pass at a reduced render scale, compared pixel by pixel: with Mix 0 the output is
// the input picture at every scale, padded host textures included; with the effect on, the
// reduced render is the full render as seen through the upscaling blit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "effects/Qelt_Tessivaline.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

struct ScaleOption {
    const char* name;
    float option;  // "Render_Scale" option index
    double scale;  // the render scale it gives at the test's small outputs
};

const ScaleOption kEveryScale[] = {
    {"Auto", 0.0f, 1.0},
    {"Full", 1.0f, 1.0},
    {"75%", 2.0f, 0.75},
    {"50%", 3.0f, 0.5},
};
const ScaleOption kReducedScales[] = {
    {"75%", 2.0f, 0.75},
    {"50%", 3.0f, 0.5},
};

// RGBA8 picture, rows bottom-up, every pixel from `colour(x, y)`.
template <class Colour>
Pixels MakePicture(std::uint32_t width, std::uint32_t height, Colour colour) {
    Pixels pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 4> c = colour(x, y);
            std::copy(c.begin(), c.end(), pixels.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
        }
    return pixels;
}

int Channel(const Pixels& pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y, int channel) {
    return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + channel];
}

class RenderScale : public vyrtest::GlTest {
protected:
    // Runs `frames` frames of `effect` from `input` (host time 1/60 s apart) and returns the
    // last output.
    static Pixels Render(Qelt_Tessivaline& effect, const headless::InputTexture& input,
                         headless::HostFramebuffer& output, int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            output.clear(0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ(vyrtest::RunFrame(effect, input, output, frame / 60.0), FF_SUCCESS);
        }
        return output.readRGBA8();
    }
};

// ---------------------------------------------------------------- Mix 0: the picture itself

struct PaddingCase {
    const char* name;
    std::uint32_t hardwareWidth, hardwareHeight;
};

// A flat picture in a texture padded on both axes (the padding is the loud magenta of the
// headless input texture): at every render scale every output pixel is the picture's colour.
// The stabilisation stage (on by default: "Scope" "Person", "Edge_Smooth" 0.8) covers the
// whole hardware area at a reduced size; its texels at the picture's border must not take on
// the padding.
TEST_F(RenderScale, PaddedFlatPictureComesOutUnchangedAtEveryScale) {
    constexpr std::uint32_t kWidth = 160, kHeight = 90;
    const std::array<std::uint8_t, 4> kColour = {60, 120, 200, 255};
    const PaddingCase paddings[] = {
        {"next power of two", 256, 128},
        {"a wide margin on x, the next multiple of 16 on y", 200, 96},
    };
    auto effect = vyrtest::StartEffect<Qelt_Tessivaline>(kWidth, kHeight);
    vyrtest::SetParam(*effect, "Mix", 0.0f);
    headless::HostFramebuffer output(kWidth, kHeight);
    const Pixels picture = MakePicture(kWidth, kHeight, [&](std::uint32_t, std::uint32_t) { return kColour; });
    for (const PaddingCase& padding : paddings) {
        headless::InputTexture input(picture, kWidth, kHeight, padding.hardwareWidth, padding.hardwareHeight);
        for (const ScaleOption& scale : kEveryScale) {
            SCOPED_TRACE(std::string(padding.name) + ", " + scale.name);
            vyrtest::SetParam(*effect, "Render_Scale", scale.option);
            const Pixels out = Render(*effect, input, output, 2);
            int wrong = 0;
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 4; ++c)
                        if (Channel(out, kWidth, x, y, c) != kColour[c] && wrong++ < 4)
                            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": "
                                          << Channel(out, kWidth, x, y, c) << " instead of " << int(kColour[c]);
            EXPECT_EQ(wrong, 0) << "channels that are not the picture's colour";
        }
        input.release();
    }
    effect->StopGL();
    output.release();
}

// A non-flat picture through a reduced render scale with Mix 0: the picture is resampled twice
// with linear filtering, down to the render size (by the stabiliser, or by the main pass when
// the stabiliser is off) and back up by the blit. Linear filtering reproduces a picture that
// is linear in x and y exactly, so the picture here is a + b x + c y per channel, with slopes
// of 5 and 6 steps per pixel: a picture misplaced by half a pixel is off by 2.5 steps or more.
// What may differ, and by how much:
//   - 8-bit rounding: the resampled picture is stored in RGBA8 twice (stabilised input or
//     scaled target, then the output), half a step each, and llvmpipe's filter weights are
//     quantised to 1/256, a small fraction of a step here: at most 2 steps anywhere, well
//     under one step on average.
//   - at the outer rows and columns the upscaled picture holds the nearest render texel
//     (clamp-to-edge): the first render texel centre lies (0.5 / s - 0.5) output pixels in
//     from the border, so those pixels may be off by that many pixels times the slope.
TEST_F(RenderScale, MixZeroGivesTheInputPictureAtReducedScales) {
    constexpr std::uint32_t kWidth = 48, kHeight = 36;
    constexpr double kMaxSlope = 6.0;  // steps per pixel of the steepest channel
    const auto colour = [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(10 + 5 * x), static_cast<std::uint8_t>(10 + 6 * y),
                static_cast<std::uint8_t>(230 - 2 * x - 3 * y), 255};
    };
    const Pixels picture = MakePicture(kWidth, kHeight, colour);
    auto effect = vyrtest::StartEffect<Qelt_Tessivaline>(kWidth, kHeight);
    vyrtest::SetParam(*effect, "Mix", 0.0f);
    headless::InputTexture input(picture, kWidth, kHeight);
    headless::HostFramebuffer output(kWidth, kHeight);
    for (const float edgeSmooth : {0.8f, 0.0f}) {
        vyrtest::SetParam(*effect, "Edge_Smooth", edgeSmooth);
        for (const ScaleOption& scale : kReducedScales) {
            SCOPED_TRACE(std::string(scale.name) + (edgeSmooth > 0.0f ? ", stabilised" : ", not stabilised"));
            vyrtest::SetParam(*effect, "Render_Scale", scale.option);
            const Pixels out = Render(*effect, input, output, 2);
            const double borderAllowance = kMaxSlope * (0.5 / scale.scale - 0.5);
            double sum = 0.0;
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = 0; x < kWidth; ++x) {
                    const bool border = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
                    const double tolerance = 2.0 + (border ? borderAllowance : 0.0);
                    for (int c = 0; c < 4; ++c) {
                        const int difference =
                            std::abs(Channel(out, kWidth, x, y, c) - Channel(picture, kWidth, x, y, c));
                        sum += difference;
                        ASSERT_LE(difference, tolerance) << "pixel " << x << ", " << y << " channel " << c;
                    }
                }
            EXPECT_LT(sum / picture.size(), 0.75) << "mean difference in 8-bit steps";
        }
    }
    effect->StopGL();
    input.release();
    output.release();
}

// ---------------------------------------------------------------- effect on: the full render, blitted

std::vector<std::uint8_t> SceneFrame(const ffglhost::synth::PeopleScene& scene, ffglhost::synth::FigureCanvas& canvas,
                                     std::uint32_t width, std::uint32_t height, double seconds) {
    std::vector<ffglhost::synth::PersonPose> poses;
    scene.posesAt(seconds, poses);
    canvas.clear();
    ffglhost::synth::PersonBox box;
    for (const auto& pose : poses) canvas.draw(pose, box);
    // The canvas holds rows top-down; the input texture takes them bottom-up.
    return MakePicture(width, height, [&](std::uint32_t x, std::uint32_t y) {
        std::array<std::uint8_t, 4> c{};
        for (int k = 0; k < 4; ++k)
            c[k] = static_cast<std::uint8_t>(std::lround(
                std::clamp(canvas.pixels()[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + k], 0.0f,
                           1.0f) *
                255.0f));
        return c;
    });
}

// The effect on (Mix 1) at 75% and 50% against the same frames at "Full". Parts of the effect
// are drawn in render pixels on purpose (box outlines, labels and skeleton strokes a pixel or
// two wide, the relief's finite differences two pixels apart), so at another scale they are
// other pictures; those are switched off, and what remains is the picture cut out by the
// person mask over the transparent background, which does not depend on the render size.
// The reduced render is drawn at render texel centres and stretched by the blit's linear
// filtering, so an output pixel mixes render texels whose centres lie within 1 / s output
// pixels of it; and each of those texels samples the picture (resampled once more by the
// stabiliser at the render size) within a further 1 / s pixels. So each output channel lies
// within the range of the full render over the pixels up to 2 / s away (rounded up), widened
// by 4 steps for two 8-bit roundings and the mask, which is built from the working input and
// so comes out slightly softer from a reduced one (its edge moves by a fraction of a pixel).
TEST_F(RenderScale, ReducedRenderIsTheFullRenderThroughTheBlit) {
    constexpr std::uint32_t kWidth = 192, kHeight = 108;
    constexpr int kFrames = 4;
    constexpr int kRangeWidening = 4;
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.people = 3;
    settings.seed = 4;
    settings.seconds = 3.0;
    const ffglhost::synth::PeopleScene scene(settings);
    ffglhost::synth::FigureCanvas canvas(kWidth, kHeight);
    std::vector<Pixels> frames;
    for (int frame = 0; frame < kFrames; ++frame)
        frames.push_back(SceneFrame(scene, canvas, kWidth, kHeight, 1.5 + frame / 30.0));

    const auto renderAt = [&](float option) {
        auto effect = vyrtest::StartEffect<Qelt_Tessivaline>(kWidth, kHeight);
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
                 {"Boxes", 0.0f}, {"Object_Boxes", 0.0f}, {"Skeleton", 0.0f}, {"Labels", 0.0f}, {"Normal", 0.0f},
                 {"Render_Scale", option}})
            vyrtest::SetParam(*effect, name, value);
        headless::HostFramebuffer output(kWidth, kHeight);
        for (int frame = 0; frame < kFrames; ++frame) {
            headless::InputTexture input(frames[frame], kWidth, kHeight);
            EXPECT_EQ(vyrtest::RunFrame(*effect, input, output, frame / 30.0), FF_SUCCESS);
            input.release();
        }
        Pixels pixels = output.readRGBA8();
        output.release();
        effect->StopGL();
        return pixels;
    };

    const Pixels full = renderAt(1.0f);
    std::size_t covered = 0;
    for (std::size_t i = 3; i < full.size(); i += 4) covered += full[i] > 128 ? 1 : 0;
    ASSERT_GT(covered, full.size() / 4 / 50) << "the people cover a good part of the picture";

    for (const ScaleOption& scale : kReducedScales) {
        SCOPED_TRACE(scale.name);
        const Pixels reduced = renderAt(scale.option);
        const int reach = static_cast<int>(std::ceil(2.0 / scale.scale));
        int outside = 0;
        double sum = 0.0;
        for (int y = 0; y < static_cast<int>(kHeight); ++y)
            for (int x = 0; x < static_cast<int>(kWidth); ++x)
                for (int c = 0; c < 4; ++c) {
                    int low = 255, high = 0;
                    for (int j = std::max(0, y - reach); j <= std::min(static_cast<int>(kHeight) - 1, y + reach); ++j)
                        for (int i = std::max(0, x - reach); i <= std::min(static_cast<int>(kWidth) - 1, x + reach);
                             ++i) {
                            low = std::min(low, Channel(full, kWidth, i, j, c));
                            high = std::max(high, Channel(full, kWidth, i, j, c));
                        }
                    const int value = Channel(reduced, kWidth, x, y, c);
                    sum += std::abs(value - Channel(full, kWidth, x, y, c));
                    if ((value < low - kRangeWidening || value > high + kRangeWidening) && outside++ < 4)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << value
                                      << " outside the full render's " << low << " .. " << high;
                }
        EXPECT_EQ(outside, 0) << "channels outside the full render's neighbourhood";
        // Only the people's edges differ, over a band that widens as 1 / s: about 1.1 steps at
        // 75% and 2 at 50% on average here. A render shifted by a pixel or two, which the
        // neighbourhood test above lets through at 50%, doubles that.
        EXPECT_LT(sum / reduced.size(), 1.5 / scale.scale) << "mean difference from the full render in 8-bit steps";
    }
}

}  // namespace
