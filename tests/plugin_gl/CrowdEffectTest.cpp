// The crowd effect by running it: shaded bodies, the real picture inside shown boxes, tags,
// skeletons, the background options and the final mix, with people placed by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "PlacedCrowd.h"
#include "ShaderHashes.h"
#include "effects/Qelt_Tessivaline.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

// Small pictures keep the suite fast; the tag test needs finer pixels than the tag strip.
std::uint32_t kWidth = 160;
std::uint32_t kHeight = 90;

using vyrtest::PlacedCrowd;

using Colour = std::array<float, 4>;

class CrowdEffect : public vyrtest::GlTest {
protected:
    std::unique_ptr<PlacedCrowd> effect;
    std::vector<std::uint8_t> picture;

    void SetUp() override {
        vyrtest::GlTest::SetUp();
        if (IsSkipped()) return;
        Start(160, 90);
    }

    void Start(std::uint32_t width, std::uint32_t height) {
        if (effect) effect->StopGL();
        kWidth = width;
        kHeight = height;
        effect = std::make_unique<PlacedCrowd>();
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
        Set("Object_Boxes", 0.0f);
        Set("Skeleton", 0.0f);
        FillPicture({100, 150, 200, 255});
    }
    void TearDown() override {
        if (effect) effect->StopGL();
        vyrtest::GlTest::TearDown();
    }

    void Set(const char* name, float value) { vyrtest::SetParam(*effect, name, value); }

    // Premultiplied RGBA8 everywhere.
    void FillPicture(std::array<std::uint8_t, 4> premultiplied) {
        picture.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = premultiplied[i % 4];
    }

    // Renders a few frames (the fields settle) and answers the last one.
    vyrtest::FloatImage Render(int frames = 4) {
        headless::InputTexture input(picture, kWidth, kHeight);
        headless::HostFramebuffer output(kWidth, kHeight, headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < frames; ++frame)
            EXPECT_EQ(vyrtest::RunFrame(*effect, input, output, frame / 60.0), FF_SUCCESS);
        vyrtest::FloatImage image;
        image.width = kWidth;
        image.height = kHeight;
        image.pixels = output.readFloat();
        input.release();
        output.release();
        return image;
    }

    // The output pixel under a point in aspect space (x scaled by width / height).
    static Colour AtP(const vyrtest::FloatImage& image, float px, float py) {
        const float aspect = static_cast<float>(kWidth) / kHeight;
        const int x = static_cast<int>(px / aspect * kWidth);
        const int y = static_cast<int>(py * kHeight);
        return image.at(x, y);
    }

    static float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

void expectColour(const Colour& actual, const Colour& expected, float tolerance, const char* what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << what << ", channel " << k;
}

TEST_F(CrowdEffect, FlatBodyRegionShadesLavender) {
    const vyrtest::FloatImage image = Render();
    const float L = Luma(100 / 255.0f, 150 / 255.0f, 200 / 255.0f);
    const float k = 0.75f + 0.35f * L;
    // A flat normal (0, 0, 1), 15 % towards grey, darkened and lifted, plus the faint highlight
    // of Shine 0.4.
    expectColour(image.at(80, 45), {0.6568f * k, 0.5612f * k, 0.9245f * k, 1.0f}, 2e-3f, "body centre");
}

TEST_F(CrowdEffect, NormalZeroKeepsThePersonsOwnColours) {
    Set("Normal", 0.0f);
    expectColour(Render().at(80, 45), {100 / 255.0f, 150 / 255.0f, 200 / 255.0f, 1.0f}, 1e-3f, "body centre");
}

TEST_F(CrowdEffect, MixZeroReturnsTheInput) {
    FillPicture({40, 60, 80, 128});  // half transparent, premultiplied
    Set("Mix", 0.0f);
    Set("Background", 1.0f);  // ignored at Mix 0
    expectColour(Render().at(80, 45), {40 / 255.0f, 60 / 255.0f, 80 / 255.0f, 128 / 255.0f}, 1e-3f, "any pixel");
}

TEST_F(CrowdEffect, BackgroundOptions) {
    FillPicture({40, 60, 80, 128});
    const float a = 128 / 255.0f;
    const float body = a * a;  // mask (alpha) times the input's coverage
    const struct {
        const char* what;
        float option;
        float alpha;
    } cases[] = {
        {"Transparent", 0.0f, body},
        {"White", 1.0f, 1.0f},
        {"Source", 2.0f, body + a * (1.0f - body)},
    };
    for (const auto& c : cases) {
        Set("Background", c.option);
        EXPECT_NEAR(Render().at(80, 45)[3], c.alpha, 2e-3f) << c.what;
    }
    // Where there is no picture at all, only White shows.
    FillPicture({0, 0, 0, 0});
    Set("Background", 1.0f);
    expectColour(Render().at(10, 10), {0.95f, 0.95f, 0.96f, 1.0f}, 1e-3f, "white background");
    Set("Background", 2.0f);
    expectColour(Render().at(10, 10), {0, 0, 0, 0}, 1e-4f, "source background of nothing");
}

// A person standing in the middle: box 0.3..0.6 wide, 0.1..0.9 high (picture uv).
struct Person {
    std::array<float, 4> box{0.35f, 0.1f, 0.65f, 0.9f};
    float id = 3.0f;
    float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);

    float loX() const { return box[0] * aspect; }
    float hiX() const { return box[2] * aspect; }
    float sizeX() const { return (box[2] - box[0]) * aspect; }
    float sizeY() const { return box[3] - box[1]; }
    // Face box centre and half size in aspect space.
    std::array<float, 4> face() const {
        const auto h = vyrtest::Hash32(id, 2.0f);
        const float half = std::min(std::max(0.16f * sizeX(), 0.05f * sizeY()), 0.12f * sizeY());
        const float hx = half, hy = 1.15f * half;
        return {loX() + sizeX() * (0.5f + 0.15f * (h[0] - 0.5f)), box[3] - 1.25f * hy, hx, hy};
    }
};

TEST_F(CrowdEffect, FaceBoxShowsTheRealPictureFromBoxesOneHalf) {
    const Person person;
    effect->people = {{person.box, person.id}};
    const auto face = person.face();
    const Colour real = {100 / 255.0f, 150 / 255.0f, 200 / 255.0f, 1.0f};

    Set("Boxes", 0.5f);
    expectColour(AtP(Render(), face[0], face[1]), real, 2e-3f, "inside the face box at Boxes 0.5");
    Set("Boxes", 0.49f);
    const Colour shaded = AtP(Render(), face[0], face[1]);
    EXPECT_GT(std::abs(shaded[2] - real[2]), 0.05f) << "no face box below 0.5: the body is shaded";
}

TEST_F(CrowdEffect, TagsOnlyAboveLabelsOneHalf) {
    Start(480, 900);  // one pixel is 0.0011 high: the tag's plain band (0 .. 0.003) clears the outline
    const Person person;
    effect->people = {{person.box, person.id}};
    const auto face = person.face();
    // In the tag strip on the face box's top edge, below the pseudo-text rows: the box colour.
    const float tagX = face[0] - face[2] + 0.3f * face[2];
    const float tagY = face[1] + face[3] + 0.0024f;
    const Colour cyan = {0.25f, 0.9f, 1.0f, 1.0f};

    Set("Labels", 0.51f);
    expectColour(AtP(Render(), tagX, tagY), cyan, 0.02f, "tag at Labels 0.51");
    Set("Labels", 0.5f);
    const Colour noTag = AtP(Render(), tagX, tagY);
    EXPECT_GT(std::abs(noTag[1] - cyan[1]) + std::abs(noTag[0] - cyan[0]), 0.1f) << "no tag at Labels 0.5";
}

TEST_F(CrowdEffect, SkeletonOnlyWhenAsked) {
    const Person person;
    effect->people = {{person.box, person.id}};
    Set("Boxes", 0.0f);
    Set("Labels", 0.0f);
    // On the spine, between neck and hip.
    const float spineX = person.loX() + 0.5f * person.sizeX();
    const float spineY = person.box[1] + 0.6f * person.sizeY();

    Set("Skeleton", 1.0f);
    const Colour withBones = AtP(Render(), spineX, spineY);
    Set("Skeleton", 0.0f);
    const Colour without = AtP(Render(), spineX, spineY);
    EXPECT_GT(withBones[0] + withBones[1] + withBones[2], without[0] + without[1] + without[2] + 0.3f)
        << "the white bone shows only with Skeleton above 0";
}

TEST_F(CrowdEffect, PeopleUnderFourPercentOfThePictureGetNothing) {
    Set("Skeleton", 1.0f);
    Set("Object_Boxes", 1.0f);
    const vyrtest::FloatImage nobody = Render();
    effect->people = {{{0.3f, 0.5f, 0.6f, 0.535f}, 1.0f}};  // 3.5 % high
    const vyrtest::FloatImage tiny = Render();
    float largest = 0.0f;
    for (std::size_t i = 0; i < nobody.pixels.size(); ++i)
        largest = std::max(largest, std::abs(nobody.pixels[i] - tiny.pixels[i]));
    EXPECT_LT(largest, 1e-5f);
}

}  // namespace
