// The composite: picture and pieces into the host framebuffer as a valid premultiplied colour;
// dead pieces never drawn; the contact shadow only along the floor; digital squares flickering
// out; the host's GL state handed back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "DebrisHarness.h"
#include "headless/core/GlStateSnapshot.h"

namespace debristest {
namespace {

// All 96 pieces on a 12 x 8 grid over the picture, varied in life, depth, angle and tilt.
std::vector<Piece> GridPieces(float size, float life, bool varied) {
    // Piece i lands at column i % 12 and row i / 12 (integer division), each at its cell centre:
    // piece 0 at (0.042, 0.063), piece 95 at (0.958, 0.938). No two pieces share a position, so a
    // test can tell them apart by where they are drawn.
    std::vector<Piece> pieces(vyrfx::kDebrisPieceCount);
    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
        Piece& piece = pieces[static_cast<std::size_t>(i)];
        piece.x = (i % 12 + 0.5f) / 12.0f;
        piece.y = (i / 12 + 0.5f) / 8.0f;
        piece.life = life;
        piece.size = size;
        piece.phase = i * 1.01f;
        piece.lifeScale = 1.0f;
        if (varied) {
            piece.vx = 0.3f * std::sin(i * 0.7f);
            piece.vy = -0.2f + 0.1f * std::cos(i * 1.3f);
            // The factor runs from 0.1 (i % 10 == 0) to 1.0 (i % 10 == 9), so varied pieces differ
            // in age but none starts dead while life is positive.
            piece.life = life * (0.1f + 0.9f * static_cast<float>(i % 10) / 9.0f);
            piece.z = (i % 3 == 0) ? -0.3f : (i % 3 == 1 ? 0.0f : 0.6f);
            piece.vz = 0.1f * std::sin(i * 0.3f);
            piece.ang = i * 0.37f;
            piece.spin = 2.0f * std::cos(i * 0.9f);
            piece.tilt = i * 0.61f;
            piece.tiltSpeed = 1.5f;
            piece.grav = 2.0f;
        }
    }
    return pieces;
}

class DebrisComposite : public DebrisHarness {
protected:
    // The other settings keep the defaults of Run, so the step still ages and moves the written
    // pieces by one frame of 1/60 s unless the test sets another dt.
    Run Quiet(int material) const {
        Run run;
        run.material = material;
        run.amount = 0.0f;  // no births: the state is what the test wrote
        return run;
    }
};

TEST_F(DebrisComposite, OutputIsAlwaysValidPremultiplied) {
    // A picture of varying coverage, premultiplied.
    SetPicture([](float u, float v) {
        // Alpha is 1 within about 0.067 of the centre column and falls to 0 at 0.4 from it, so
        // pieces are composited over opaque, partly covered and empty picture alike. The colour
        // factors stay at or below 0.9, which makes the input itself valid: a colour above its
        // alpha in the output must then come from the composite.
        const float a = std::clamp(1.2f - std::abs(u - 0.5f) * 3.0f, 0.0f, 1.0f);
        return Rgba{0.9f * a * v, 0.6f * a, 0.3f * a * (1.0f - v), a};
    });
    SetAtlas({1, 1, 1, 1});
    const int materials[] = {kLight, kSparks, kGasFire, kWater, kViscous, kLeafPaper,
                             kSolid, kFragment, kSandDust, kDigital};
    for (int material : materials) {
        // The pieces are written anew for each material, since the three stages below age and move
        // them. Without this, later materials would start from what earlier ones left.
        SetPieces(GridPieces(0.05f, 1.0f, true));
        float brightest = 0.0f;
        for (int frame = 0; frame < 3; ++frame) {
            RunStage(Quiet(material));
            const vyrtest::FloatImage out = ReadOutput();
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const auto p = out.at(x, y);
                    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]))
                        << "material " << material << " at " << x << "," << y;
                    ASSERT_GE(p[3], 0.0f);
                    ASSERT_LE(p[3], 1.0f);
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_GE(p[c], 0.0f) << "material " << material;
                        // Premultiplied colour may not exceed its alpha. The slack of 1e-6 only
                        // absorbs float rounding, and the RGBA32F output would show a real excess
                        // that an 8-bit one could hide.
                        ASSERT_LE(p[c], p[3] + 1e-6f) << "material " << material << " at " << x << "," << y;
                    }
                    brightest = std::max(brightest, p[3]);
                }
        }
        EXPECT_GT(brightest, 0.5f) << "material " << material << " draws something";
    }
}

TEST_F(DebrisComposite, DeadPiecesAreNeverDrawn) {
    const Rgba picture = {0.2f, 0.3f, 0.1f, 0.5f};
    SetPicture(Constant(picture));
    SetAtlas({1, 1, 1, 1});
    for (int material : {kSolid, kLight, kSparks, kGasFire, kWater, kDigital}) {
        // Everything a live piece has, but no life.
        SetPieces(GridPieces(0.06f, 0.0f, false));
        RunStage(Quiet(material));
        const vyrtest::FloatImage out = ReadOutput();
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            // The picture passes through the 8-bit debris target, so the expected value is the
            // nearest 255th and not the number written above: 0.5 becomes 127.5, rounds to 128 and
            // returns as 0.50196. Rounding halves away from zero matches what the harness does
            // when it writes the picture.
            const float expected = std::round(picture[i % 4] * 255.0f) / 255.0f;
            ASSERT_NEAR(out.pixels[i], expected, 1e-6f) << "material " << material << ": only the picture";
        }
        // The same pieces alive show.
        SetPieces(GridPieces(0.06f, 0.8f, false));
        RunStage(Quiet(material));
        const vyrtest::FloatImage alive = ReadOutput();
        double difference = 0.0;
        // Here out still holds the frame with dead pieces, so the sum over all channels measures
        // what life alone adds. Without this second half the test would also pass if nothing were
        // ever drawn.
        for (std::size_t i = 0; i < alive.pixels.size(); ++i) difference += std::abs(alive.pixels[i] - out.pixels[i]);
        EXPECT_GT(difference, 1.0) << "material " << material;
    }
}

TEST_F(DebrisComposite, ContactShadowOnlyInTheBottomEightPercent) {
    // The resize comes before the picture because SetPicture fills width x height texels of the
    // current debris target.
    Resize(128, 72);
    SetPicture(Constant({0, 0, 0, 0}));
    SetAtlas({0, 0, 0, 0});  // the pieces themselves are invisible: only their shadows show
    std::vector<Piece> pieces = GridPieces(0.02f, 0.8f, false);
    // All eight grid rows collapse to one height, close enough to the floor to cast a shadow,
    // while the twelve columns keep their spread.
    for (Piece& piece : pieces) piece.y = 0.06f;
    SetPieces(pieces);
    RunStage(Quiet(kSolid));
    vyrtest::FloatImage out = ReadOutput();
    float darkest = 0.0f;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const auto p = out.at(x, y);
            EXPECT_EQ(p[0] + p[1] + p[2], 0.0f) << "a shadow is black";
            // Rows count from the bottom and are judged at their centres. With 72 rows, row 5 lies
            // at 0.076 and may be shadowed, while row 6 lies at 0.090 and must be exactly empty.
            if ((y + 0.5f) / out.height >= 0.08f)
                ASSERT_EQ(p[3], 0.0f) << "row " << y;
            else
                darkest = std::max(darkest, p[3]);
        }
    EXPECT_GT(darkest, 0.1f);

    // Pieces higher than 0.2 above the floor line cast none.
    for (Piece& piece : pieces) piece.y = 0.5f;
    SetPieces(pieces);
    RunStage(Quiet(kSolid));
    out = ReadOutput();
    for (float value : out.pixels) ASSERT_EQ(value, 0.0f);
}

TEST_F(DebrisComposite, DigitalSquaresFlickerOutAboutEighteenPercentOfRedraws) {
    Resize(128, 72);
    SetPicture(Constant({0, 0, 0, 0}));
    SetAtlas({1, 1, 1, 1});
    const int frames = 24;
    int missing = 0;
    std::set<std::set<int>> missingSets;
    for (int frame = 0; frame < frames; ++frame) {
        // Rewriting the same pieces each frame keeps life, size and place constant, so a change in
        // which squares are missing can only come from the flicker.
        SetPieces(GridPieces(0.03f, 0.9f, false));
        Run run = Quiet(kAuto);  // "Auto" is "Digital" in the crowd effect
        run.dt = 1.0f / 15.0f;   // one redraw of the flicker per frame
        RunStage(run);
        const std::vector<Piece> pieces = ReadPieces();
        const vyrtest::FloatImage out = ReadOutput();
        std::set<int> gone;
        for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
            const Piece& piece = pieces[static_cast<std::size_t>(i)];
            // The square snaps to a grid of its own size.
            const float q = std::max(piece.size, 0.004f);
            // Multiplying by the aspect gives x the unit of y, which makes the cells square. For
            // piece 0, x = 0.0417 times 1.778 is 0.0741, or 2.47 cells of 0.03; the centre of cell
            // 2 is 0.075, which is 0.0422 of the width and falls in pixel column 5 of 128.
            const float cx = (std::floor(piece.x * Aspect() / q) + 0.5f) * q / Aspect();
            const float cy = (std::floor(piece.y / q) + 0.5f) * q;
            const int px = static_cast<int>(cx * out.width), py = static_cast<int>(cy * out.height);
            if (out.at(px, py)[3] < 0.5f) gone.insert(i);
        }
        missing += static_cast<int>(gone.size());
        missingSets.insert(gone);
    }
    // The rate is taken over 24 x 96 = 2304 draws, so the tolerance admits roughly 323 to 506
    // missing squares.
    EXPECT_NEAR(static_cast<double>(missing) / (frames * vyrfx::kDebrisPieceCount), 0.18, 0.04);
    EXPECT_GT(missingSets.size(), static_cast<std::size_t>(frames / 2)) << "different pieces drop out each redraw";
}

TEST_F(DebrisComposite, TheStageHandsTheHostStateBack) {
    SetPicture(Constant({0.5f, 0.5f, 0.5f, 1}));
    SetFields(Constant({0, 0, 0.5f, 0.5f}), Constant({0.4f, 0, 0, 0}), Constant({1, 1, 0.5f, 1}));
    SetPieces(GridPieces(0.04f, 0.8f, true));
    glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
    glViewport(0, 0, width, height);
    // A unit other than 0 is made active so that a stage which simply resets to unit 0 is caught.
    glActiveTexture(GL_TEXTURE3);
    const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(16);
    GLint viewportBefore[4];
    glGetIntegerv(GL_VIEWPORT, viewportBefore);

    vyrfx::DebrisStageInput input;
    input.hostViewport[2] = width;
    input.hostViewport[3] = height;
    input.maskField = maskField;
    input.physicsField = physicsField;
    input.motionField = motionField;
    input.settings.amount = 1.0f;
    input.settings.material = kWater;
    // The stage is called directly, since the harness's RunStage wraps it in scoped framebuffer
    // and viewport bindings that would restore those two themselves and hide a leak.
    debris.RunStage(input, quad);

    const headless::GlStateSnapshot after = headless::GlStateSnapshot::capture(16);
    for (const std::string& line : headless::differences(before, after)) ADD_FAILURE() << line;
    GLint viewportAfter[4], drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    EXPECT_TRUE(std::equal(viewportBefore, viewportBefore + 4, viewportAfter));
    EXPECT_EQ(static_cast<GLuint>(drawFramebuffer), outputFramebuffer);
    EXPECT_EQ(static_cast<GLuint>(readFramebuffer), outputFramebuffer);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
}  // namespace debristest
