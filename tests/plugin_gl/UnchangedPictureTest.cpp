// The complete effect keeps its picture while the way the GPU gets there changes: a fixed set
// of frames of a synthetic clip (several parameter sets, every kind of overlay, motion reveal,
// three debris materials, a reduced render scale) against pictures and analysis fields stored
// from the plug-in before its passes were reorganised. The output pictures are RGBA8; the
// fields (mask, motion, physics and spring, all half-float targets) are stored as 32-bit float
// dumps, deflated. VYR_UPDATE_UNCHANGED=1 writes them afresh, which is only right after an
// intended change of the look.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "SpreadClip.h"
#include "effects/Qelt_Tessivaline.h"
#include "ffglqs/PluginClock.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/ImageIO.h"

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
// Long enough for the tracker to hold every person, the physics to move and debris to fly.
constexpr int kFrames = 24;

struct PictureCase {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool storesFields;  // the fields do not depend on the overlays, the debris or the render scale
};

// Option indices: "Motion_Mode" 1 "Motion"; "Material" 2 "Fragment", 9 "Sparks", 11 "Digital";
// "Render_Scale" 2 "75%".
const PictureCase kCases[] = {
    {"defaults", {}, true},
    {"all_overlays", {{"Boxes", 1.0f}, {"Object_Boxes", 1.0f}, {"Skeleton", 1.0f}, {"Labels", 1.0f}}, false},
    {"motion_reveal", {{"Motion_Mode", 1.0f}, {"Motion", 1.0f}}, false},
    {"debris_digital", {{"Material", 11.0f}, {"Debris", 1.0f}}, false},
    {"debris_fragment", {{"Material", 2.0f}, {"Debris", 1.0f}}, false},
    {"debris_sparks", {{"Material", 9.0f}, {"Debris", 1.0f}}, false},
    {"render_scale_75", {{"Render_Scale", 2.0f}}, false},
};

struct Field {
    const char* name;
    int width = 0, height = 0;
    std::vector<float> texels;  // RGBA, rows bottom-up
    // Physics and spring carry their state from frame to frame (see the comparison).
    bool recurrent = false;
};

std::vector<float> ReadTarget(const vyrfx::RenderTarget& target) {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    std::vector<float> texels(static_cast<std::size_t>(target.width) * target.height * 4);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return texels;
}

struct Rendered {
    headless::Image picture;
    std::vector<Field> fields;
};

Rendered RenderCase(const PictureCase& pictureCase) {
    Rendered rendered;
    vyrtest::SpreadClip clip(kWidth, kHeight);
    EXPECT_TRUE(clip.everyoneSeen());
    Qelt_Tessivaline effect;
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    EXPECT_EQ(effect.StartGL(&viewport), FF_SUCCESS);
    for (const auto& [name, value] : pictureCase.settings) vyrtest::SetParam(effect, name, value);
    headless::HostFramebuffer output(kWidth, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        const double seconds = 0.5 + frame / 30.0;
        headless::InputTexture input(clip.frame(seconds), kWidth, kHeight);
        EXPECT_EQ(vyrtest::RunFrame(effect, input, output, seconds), FF_SUCCESS);
        glFinish();  // the tracker's read-back is then ready on the next frame, as on a fast GPU
        input.release();
    }
    rendered.picture = headless::Image{kWidth, kHeight, output.readRGBA8()};
    if (pictureCase.storesFields) {
        const struct {
            const char* name;
            const vyrfx::RenderTarget& target;
            bool recurrent;
        } targets[] = {
            {"mask", effect.GetMaskFieldPair().Newest(), false},
            {"motion", effect.GetMotionFieldPair().Newest(), false},
            {"physics", effect.GetPhysicsFieldPair().Newest(), true},
            {"spring", effect.GetSpringPair().Newest(), true},
        };
        for (const auto& field : targets)
            rendered.fields.push_back(
                {field.name, field.target.width, field.target.height, ReadTarget(field.target), field.recurrent});
    }
    output.release();
    effect.StopGL();
    return rendered;
}

// ---- field dumps: "VYRF", width, height (32-bit little-endian), then the RGBA floats, deflated

std::string FixturePath(const std::string& name) { return std::string(VYR_TEST_FIXTURES) + "/unchanged/" + name; }

bool SaveField(const std::string& path, const Field& field) {
    std::string raw("VYRF");
    const std::int32_t size[2] = {field.width, field.height};
    raw.append(reinterpret_cast<const char*>(size), sizeof size);
    raw.append(reinterpret_cast<const char*>(field.texels.data()), field.texels.size() * sizeof(float));
    uLongf packedSize = compressBound(raw.size());
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
        return false;
    std::ofstream file(path, std::ios::binary);
    const std::uint64_t rawSize = raw.size();
    file.write(reinterpret_cast<const char*>(&rawSize), sizeof rawSize);
    file.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packedSize));
    return static_cast<bool>(file);
}

bool LoadField(const std::string& path, Field& field) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t rawSize = 0;
    if (!file.read(reinterpret_cast<char*>(&rawSize), sizeof rawSize)) return false;
    const std::vector<char> packed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<char> raw(rawSize);
    uLongf unpackedSize = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &unpackedSize, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK ||
        unpackedSize != rawSize || rawSize < 12 || std::memcmp(raw.data(), "VYRF", 4) != 0)
        return false;
    std::int32_t size[2];
    std::memcpy(size, raw.data() + 4, sizeof size);
    field.width = size[0];
    field.height = size[1];
    if (rawSize != 12 + static_cast<std::uint64_t>(size[0]) * size[1] * 4 * sizeof(float)) return false;
    field.texels.resize(static_cast<std::size_t>(size[0]) * size[1] * 4);
    std::memcpy(field.texels.data(), raw.data() + 12, field.texels.size() * sizeof(float));
    return true;
}

// One unit in the last place of a half float holding `value` (the fields' targets are
// RGBA16F): two computations of the same value that round differently land one such step apart.
float HalfStep(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude < 6.103515625e-05f) return 5.9604645e-08f;  // subnormal halves: 2^-24 apart
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
    return std::ldexp(1.0f, exponent - 11);
}

// Where the window of the flow estimate reaches past the field's edge: the outer ring of texels
// whose window points (1.5 texels apart, up to 3 texels out) and their gradient taps sample
// clamped texels.
bool NearBorder(int x, int y, int width, int height) {
    constexpr int kRing = 5;
    return x < kRing || y < kRing || x >= width - kRing || y >= height - kRing;
}

class UnchangedPictures : public vyrtest::GlTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(UnchangedPictures, MatchThePicturesStoredBeforeTheChange) {
    ASSERT_TRUE(ffglqs::PluginClock::DemoClockEnabled()) << "run with FX_DEMO_CLOCK set (the ctest entry does)";
    const PictureCase& pictureCase = GetParam();
    const Rendered actual = RenderCase(pictureCase);
    ASSERT_FALSE(HasFailure());

    const std::string picturePath = FixturePath(std::string(pictureCase.name) + ".png");
    std::string error;
    if (const char* update = std::getenv("VYR_UPDATE_UNCHANGED"); update && *update) {
        ASSERT_TRUE(headless::savePng(picturePath, actual.picture, error)) << error;
        for (const Field& field : actual.fields)
            ASSERT_TRUE(SaveField(FixturePath(std::string(pictureCase.name) + "_" + field.name + ".f32z"), field));
        GTEST_SKIP() << "wrote " << picturePath;
    }

    // The output: every channel within one 8-bit step. A reordered sum can move a value across
    // a hard threshold (the outline's smoothsteps, the pixel-snapped debris squares, hashed
    // flicker), which flips an isolated pixel: at most 0.1 % of the pixels may do so.
    // Measured after the physics became one pass: 9 to 13 pixels of the 57,600 beyond one step
    // (40 with "Fragment" debris, whose pieces start with the body's velocity), nearly all by
    // two. The worst, 11 steps in red and green at the same alpha, sits on the middle person's
    // silhouette: the main pass rides the body's inertia, so a displacement one half-float
    // step away (the spring moves by a step where its velocity is between 1 and 2) shifts
    // every tap by a hundred-thousandth of the picture, and the body shading's luma taps there
    // straddle the edge between the person and the empty background, where a tiny shift
    // changes the luma difference, and so the normal's colour, by a lot.
    headless::Image expected;
    ASSERT_TRUE(headless::loadImage(picturePath, expected, error)) << error << " (VYR_UPDATE_UNCHANGED=1 writes it)";
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    std::size_t offPixels = 0;
    int worst = 0;
    std::size_t worstPixel = 0;
    for (std::size_t i = 0; i < actual.picture.rgba.size(); i += 4) {
        int pixelWorst = 0;
        for (std::size_t k = i; k < i + 4; ++k)
            pixelWorst = std::max(pixelWorst, std::abs(int(actual.picture.rgba[k]) - int(expected.rgba[k])));
        offPixels += pixelWorst > 1 ? 1 : 0;
        if (pixelWorst > worst) {
            worst = pixelWorst;
            worstPixel = i / 4;
        }
    }
    const std::size_t pixels = std::size_t{kWidth} * kHeight;
    RecordProperty("off_pixels", static_cast<int>(offPixels));
    RecordProperty("worst_step", worst);
    EXPECT_LE(offPixels * 1000, pixels) << pictureCase.name << ": pixels off by more than one step; worst "
                                        << worst << " steps at (" << worstPixel % kWidth << ", "
                                        << worstPixel / kWidth << ") from the bottom left";

    // The fields: every texel within one half-float step, again with at most 0.1 % of texels
    // beyond, counted separately over the border ring so that the edge cannot hide in the whole.
    // The physics and spring fields are state that each frame computes from the last: a
    // rounding step where a channel's values are large is carried, by the neighbour mixing and
    // the slow decay towards rest, into texels whose values are far smaller, where a step is
    // much finer. For these two the step is taken at the channel's largest magnitude when that
    // is the larger: one step at the scale the state moves at. (Measured after the physics
    // became one pass reading a signal pre-pass: the largest difference is exactly one step at
    // values between 1 and 2, in the spring's velocity and in the body velocity, where the
    // gradients are now summed from exact texel differences instead of differences of two
    // filtered lookups.)
    for (const Field& field : actual.fields) {
        Field stored;
        const std::string fieldPath = FixturePath(std::string(pictureCase.name) + "_" + field.name + ".f32z");
        ASSERT_TRUE(LoadField(fieldPath, stored)) << fieldPath;
        ASSERT_EQ(stored.width, field.width);
        ASSERT_EQ(stored.height, field.height);
        float channelStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (field.recurrent)
            for (std::size_t i = 0; i < stored.texels.size(); ++i)
                channelStep[i % 4] = std::max(channelStep[i % 4], HalfStep(stored.texels[i]));
        std::size_t off = 0, borderOff = 0, border = 0;
        float worstRatio = 0.0f;
        int worstX = 0, worstY = 0;
        for (int y = 0; y < field.height; ++y)
            for (int x = 0; x < field.width; ++x) {
                const bool nearBorder = NearBorder(x, y, field.width, field.height);
                border += nearBorder ? 1 : 0;
                bool texelOff = false;
                for (int c = 0; c < 4; ++c) {
                    const std::size_t i = (static_cast<std::size_t>(y) * field.width + x) * 4 + c;
                    const float a = field.texels[i], b = stored.texels[i];
                    const float step = std::max(HalfStep(std::max(std::fabs(a), std::fabs(b))), channelStep[c]);
                    const float ratio = std::fabs(a - b) / step;
                    texelOff = texelOff || ratio > 1.0f;
                    if (ratio > worstRatio) {
                        worstRatio = ratio;
                        worstX = x;
                        worstY = y;
                    }
                }
                off += texelOff ? 1 : 0;
                borderOff += texelOff && nearBorder ? 1 : 0;
            }
        const std::size_t texels = static_cast<std::size_t>(field.width) * field.height;
        EXPECT_LE(off * 1000, texels) << field.name << " field: texels off by more than a half-float step; worst "
                                      << worstRatio << " steps at (" << worstX << ", " << worstY << ")";
        EXPECT_LE(borderOff * 1000, border) << field.name << " field: border texels off by more than a half-float step";
    }
}

INSTANTIATE_TEST_SUITE_P(CompleteEffect, UnchangedPictures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
