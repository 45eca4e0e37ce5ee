// The composite's screen bins. Each pixel of the composite visits only the pieces its bin lists;
// the picture must stay what it was when every pixel visited all 96 pieces. The reference is a
// second debris system whose bin program lists every piece in every bin, run on the same crafted
// states: pieces across bin borders and corners, at the picture's edges, along the floor line,
// at their widest reach, all 96 in one bin, and stacked on top of each other. The bin masks
// themselves are checked against each piece's reach worked out here from the composite's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "DebrisHarness.h"
#include "MaterialTable.h"
#include "ffglex/ScopedBindings.h"
#include "framework/DebrisPresets.h"

namespace debristest {
namespace {

// Lists every piece in every bin: the composite then visits all 96 pieces for every pixel.
const char* const kEveryPieceInEveryBin =
    "#version 410 core\nout uvec4 binMask;\n"
    "void main() { binMask = uvec4( 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u ); }\n";

const char* const kBrokenBinShader = "#version 410 core\nout uvec4 binMask;\nvoid main() { binMask = nope; }\n";

// The composite's output: not a multiple of the bin size either way, and a different aspect
// from the render size the pieces live in.
constexpr int kViewWidth = 100;
constexpr int kViewHeight = 60;
// The framebuffer around it, so that the viewport can sit away from the corner.
constexpr int kFramebufferWidth = 128;
constexpr int kFramebufferHeight = 80;

struct Viewport {
    const char* what;
    GLint x, y;
};
const Viewport kViewports[] = {
    {"at the corner", 0, 0},
    {"away from the corner", 13, 7},
};

constexpr int kAllMaterials[] = {kFragment, kSolid, kLeafPaper, kWater, kViscous,
                                 kGasFire,  kLight, kSparks,    kSandDust, kDigital};

// The largest size the simulation gives any material (twice the largest mSizeMax).
constexpr float kLargestSize = 0.09f;

// A live piece at (x, y) with a little of everything: velocity, angle, tilt, phase.
Piece LivePiece(int index, float x, float y, float size) {
    Piece piece;
    piece.x = x;
    piece.y = y;
    piece.vx = 0.15f * std::sin(index * 0.9f);
    piece.vy = 0.1f * std::cos(index * 1.7f);
    piece.life = 0.2f + 0.75f * static_cast<float>(index % 7) / 6.0f;
    piece.size = size;
    piece.phase = index * 1.37f;
    piece.lifeScale = 1.0f;
    piece.ang = index * 0.41f;
    piece.spin = std::cos(index * 0.5f);
    piece.tilt = index * 0.53f;
    piece.z = (index % 3 == 0) ? -0.3f : (index % 3 == 1 ? 0.0f : 0.5f);
    return piece;
}

// Bin borders of the output, in picture uv.
float BinBorderU(int k) { return static_cast<float>(k * vyrfx::kDebrisBinSize) / kViewWidth; }
float BinBorderV(int k) { return static_cast<float>(k * vyrfx::kDebrisBinSize) / kViewHeight; }

std::vector<Piece> AcrossBinBorders() {
    std::vector<Piece> pieces;
    // On corners, on edges and half a pixel either side of them.
    const float halfPixel = 0.5f / kViewWidth;
    for (int bx = 1; bx <= 5; ++bx)
        for (int by = 1; by <= 3; ++by) {
            const int i = static_cast<int>(pieces.size());
            const float nudge = (i % 3 - 1) * halfPixel;
            pieces.push_back(LivePiece(i, BinBorderU(bx) + nudge, BinBorderV(by) - nudge, 0.006f + 0.003f * (i % 4)));
        }
    for (int bx = 1; bx <= 5; ++bx) {
        const int i = static_cast<int>(pieces.size());
        pieces.push_back(LivePiece(i, BinBorderU(bx), 0.5f * (BinBorderV(1) + BinBorderV(2)), 0.01f));
    }
    return pieces;
}

std::vector<Piece> AtThePictureEdges() {
    std::vector<Piece> pieces;
    const float places[] = {-0.04f, 0.0f, 0.01f, 0.5f, 0.99f, 1.0f, 1.04f};
    for (float x : places)
        for (float y : {-0.04f, 0.0f, 0.5f, 1.0f, 1.04f}) {
            if (x > 0.05f && x < 0.95f && y > 0.05f && y < 0.95f) continue;
            const int i = static_cast<int>(pieces.size());
            pieces.push_back(LivePiece(i, x, y, 0.02f));
        }
    return pieces;
}

std::vector<Piece> AlongTheFloor() {
    std::vector<Piece> pieces;
    for (int i = 0; i < 40; ++i) {
        // Heights from below the floor line to above the shadow's reach, sizes small to large.
        Piece piece = LivePiece(i, 0.02f + 0.024f * i, -0.01f + 0.0075f * i, 0.004f + 0.002f * (i % 12));
        piece.grav = 0.0f;  // no floor contact: the height stays as written
        piece.z = (i % 4 == 0) ? 0.8f : piece.z;
        if (i % 9 == 4) piece.life = 0.0f;      // dead: no shadow
        if (i % 9 == 7) piece.life = 0.0005f;   // alive but too faint for a shadow
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Piece> AtTheirWidestReach() {
    std::vector<Piece> pieces;
    const float places[][2] = {{0.3f, 0.5f}, {0.7f, 0.3f}, {0.5f, 0.06f}, {0.15f, 0.85f}};
    for (int k = 0; k < 4; ++k) {
        // Nearest the viewer (largest perspective), largest size, fastest.
        Piece piece = LivePiece(k, places[k][0], places[k][1], kLargestSize);
        piece.z = -1.1f;
        piece.vx = (k % 2 ? -1.0f : 1.0f) * 2.5f;
        piece.vy = 1.5f;
        piece.life = 0.9f;
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Piece> AllInOneBin() {
    std::vector<Piece> pieces;
    // Bin (1, 1): x from 16 to 32 pixels, y from 16 to 32 pixels.
    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
        const float u = BinBorderU(1) + (0.1f + 0.8f * static_cast<float>(i % 10) / 9.0f) * (BinBorderU(2) - BinBorderU(1));
        const float v = BinBorderV(1) + (0.1f + 0.8f * static_cast<float>(i / 10) / 9.0f) * (BinBorderV(2) - BinBorderV(1));
        Piece piece = LivePiece(i, u, v, 0.002f + 0.0005f * (i % 5));
        piece.vx *= 0.05f;
        piece.vy *= 0.05f;
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Piece> OnTopOfEachOther() {
    std::vector<Piece> pieces;
    for (int i = 0; i < 16; ++i) {
        Piece piece = LivePiece(i, 0.18f + 0.004f * i, 0.55f - 0.003f * i, 0.02f + 0.002f * (i % 5));
        piece.z = (i % 2 == 0) ? -0.4f : 0.2f;  // both layers, each with several pieces
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Piece> VariedGrid() {
    std::vector<Piece> pieces;
    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i)
        pieces.push_back(LivePiece(i, (i % 12 + 0.5f) / 12.0f, (i / 12 + 0.5f) / 8.0f, 0.01f + 0.004f * (i % 6)));
    return pieces;
}

struct StateCase {
    const char* what;
    std::vector<Piece> (*pieces)();
    float collide;  // 0 also takes away floor and walls
    float dt;       // the reach grows with speed times the frame interval
};
const StateCase kStateCases[] = {
    {"across bin borders and corners", AcrossBinBorders, 1.0f, 1.0f / 60.0f},
    {"at the picture's edges", AtThePictureEdges, 0.0f, 1.0f / 60.0f},
    {"along the floor line", AlongTheFloor, 1.0f, 1.0f / 60.0f},
    {"at their widest reach", AtTheirWidestReach, 0.0f, 0.1f},
    {"all 96 in one bin", AllInOneBin, 1.0f, 1.0f / 60.0f},
    {"on top of each other", OnTopOfEachOther, 1.0f, 1.0f / 30.0f},
    {"a varied grid", VariedGrid, 1.0f, 1.0f / 60.0f},
};

class DebrisBins : public DebrisHarness {
protected:
    void SetUp() override {
        DebrisHarness::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        vyrfx::DebrisProgramTexts texts = vyrfx::DefaultDebrisProgramTexts();
        texts.bins = kEveryPieceInEveryBin;
        reference.UseProgramTexts(texts);
        ASSERT_TRUE(reference.Prepare(width, height));
        ASSERT_EQ(reference.Target(), debris.Target()) << "both draw the one shared picture";

        glGenTextures(1, &wideTexture);
        {
            ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, wideTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kFramebufferWidth, kFramebufferHeight, 0, GL_RGBA, GL_FLOAT,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glGenFramebuffers(1, &wideFramebuffer);
        ffglex::ScopedFBOBinding binding(wideFramebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, wideTexture, 0);

        // Opaque in the middle, transparent at the sides: pieces behind it hide, pieces in
        // front of it and beside it show.
        SetPicture([](float u, float v) {
            const float a = (u > 0.35f && u < 0.65f) ? 1.0f : 0.0f;
            return Rgba{0.7f * a * v, 0.4f * a, 0.5f * a * (1.0f - v), a};
        });
    }

    void TearDown() override {
        if (context && context->isCurrent()) {
            reference.Release();
            if (wideFramebuffer) glDeleteFramebuffers(1, &wideFramebuffer);
            if (wideTexture) glDeleteTextures(1, &wideTexture);
        }
        DebrisHarness::TearDown();
    }

    // Every tile of the atlas different and partly see-through, so that the order of stacked
    // pieces shows.
    static void WriteAtlas(const vyrfx::DebrisSystem& system) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(vyrfx::kDebrisAtlasWidth * vyrfx::kDebrisAtlasHeight * 4);
        for (int y = 0; y < vyrfx::kDebrisAtlasHeight; ++y)
            for (int x = 0; x < vyrfx::kDebrisAtlasWidth; ++x) {
                const int piece = (y / vyrfx::kDebrisTileSize) * vyrfx::kDebrisAtlasColumns + x / vyrfx::kDebrisTileSize;
                const int alpha = 120 + (piece * 37 + x + y) % 136;
                bytes.push_back(static_cast<std::uint8_t>((piece * 53 + x * 3) % 256 * alpha / 255));
                bytes.push_back(static_cast<std::uint8_t>((piece * 97 + y * 5) % 256 * alpha / 255));
                bytes.push_back(static_cast<std::uint8_t>((piece * 29 + 80) % 256 * alpha / 255));
                bytes.push_back(static_cast<std::uint8_t>(alpha));
            }
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, system.NewestAtlas().texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vyrfx::kDebrisAtlasWidth, vyrfx::kDebrisAtlasHeight, GL_RGBA,
                        GL_UNSIGNED_BYTE, bytes.data());
    }

    // One debris stage of `system` (no births) drawn into the viewport; the viewport read back.
    vyrtest::FloatImage Draw(vyrfx::DebrisSystem& system, const Viewport& viewport, const Run& run) {
        vyrfx::DebrisStageInput input;
        input.hostViewport[0] = viewport.x;
        input.hostViewport[1] = viewport.y;
        input.hostViewport[2] = kViewWidth;
        input.hostViewport[3] = kViewHeight;
        input.maskField = maskField;
        input.physicsField = physicsField;
        input.dt = run.dt;
        input.autoMaterial = 9;
        input.settings.amount = 0.0f;
        input.settings.material = static_cast<float>(run.material);
        input.settings.collide = run.collide;
        input.settings.ground = run.ground;
        ffglex::ScopedFBOBinding binding(wideFramebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
        ffglex::ScopedViewport scopedViewport(viewport.x, viewport.y, kViewWidth, kViewHeight);
        const GLfloat clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        glClearBufferfv(GL_COLOR, 0, clear);
        system.RunStage(input, quad);
        vyrtest::FloatImage image;
        image.width = kViewWidth;
        image.height = kViewHeight;
        image.pixels.resize(static_cast<std::size_t>(kViewWidth) * kViewHeight * 4);
        glReadPixels(viewport.x, viewport.y, kViewWidth, kViewHeight, GL_RGBA, GL_FLOAT, image.pixels.data());
        return image;
    }

    // The bins of the last stage, four words per bin, rows bottom-up.
    std::vector<GLuint> ReadBins() const {
        const vyrfx::RenderTarget& bins = debris.Bins();
        std::vector<GLuint> words(static_cast<std::size_t>(bins.width) * bins.height * 4);
        ffglex::ScopedFBOBinding binding(bins.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
        glReadPixels(0, 0, bins.width, bins.height, GL_RGBA_INTEGER, GL_UNSIGNED_INT, words.data());
        return words;
    }

    vyrfx::DebrisSystem reference;
    GLuint wideTexture = 0, wideFramebuffer = 0;
};

// Same pieces, same arithmetic, same order: the pieces left out add exactly nothing, so the
// floats agree. The only allowance is for a contact shadow cut off where its Gaussian is below
// the smallest float (a renderer that clamps exp() instead of flushing it to zero gives 1e-38
// there), far below one step of an 8-bit channel.
constexpr float kTolerance = 1e-6f;

TEST_F(DebrisBins, TheBinnedCompositeOfEachShapeDrawsWhatVisitingEveryPieceDraws) {
    for (const StateCase& state : kStateCases) {
        for (int m = 0; m < static_cast<int>(std::size(kAllMaterials)); ++m) {
            // Every state and every material in both viewports, in turn.
            const int material = kAllMaterials[m];
            const Viewport& viewport = kViewports[(m + (&state - kStateCases)) % 2];
            {
                SCOPED_TRACE(::testing::Message() << state.what << ", viewport " << viewport.what << ", "
                                                  << MaterialRow(material).name);
                const std::vector<Piece> pieces = state.pieces();
                for (vyrfx::DebrisSystem* system : {&debris, &reference}) {
                    WritePieces(*system, pieces);
                    WriteAtlas(*system);
                }
                Run run;
                run.material = material;
                run.collide = state.collide;
                run.dt = state.dt;
                // The system under test draws with the composite of this shape alone, as the
                // frame does; the reference with the composite for any shape.
                const int shape = vyrfx::DebrisPresetFor(static_cast<float>(material), 9).mShape;
                ASSERT_TRUE(debris.Prepare(width, height, shape));
                const vyrtest::FloatImage binned = Draw(debris, viewport, run);
                const vyrtest::FloatImage everyPiece = Draw(reference, viewport, run);
                ASSERT_EQ(debris.PieceClock(), reference.PieceClock()) << "the two systems stay in step";

                float largest = 0.0f;
                int differing = 0;
                float shownBesideThePicture = 0.0f;
                for (int y = 0; y < kViewHeight; ++y)
                    for (int x = 0; x < kViewWidth; ++x) {
                        const auto b = binned.at(x, y), e = everyPiece.at(x, y);
                        float worst = 0.0f;
                        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(b[c] - e[c]));
                        if (worst > kTolerance) ++differing;
                        largest = std::max(largest, worst);
                        const float u = (x + 0.5f) / kViewWidth;
                        if (u < 0.3f || u > 0.7f) shownBesideThePicture = std::max(shownBesideThePicture, e[3]);
                    }
                EXPECT_EQ(differing, 0) << "largest difference " << largest;
                EXPECT_GT(shownBesideThePicture, 0.001f) << "the pieces show";
            }
        }
    }
}

// The composite's reach of one piece, worked out from its rules in double precision.
struct Reach {
    double centreX, centreY;  // projected centre, aspect space
    double radius;            // drawn within this distance of the centre
    double size;              // projected size (the shadow's width)
    double height;            // above the floor line
    bool drawn, castsShadow;
};

Reach ReachOf(const Piece& piece, const MaterialValues& m, double aspect, double dt) {
    const double persp = 2.0 / std::max(2.0 + piece.z, 0.35);
    Reach reach;
    reach.centreX = aspect * 0.5 + (piece.x * aspect - aspect * 0.5) * persp;
    reach.centreY = 0.5 + (piece.y - 0.5) * persp;
    const double speed = std::hypot(piece.vx * aspect, piece.vy) * persp;
    reach.size = piece.size * persp;
    reach.radius = std::abs(reach.size * (1.0 + m.mStretch * speed * 8.0) * (1.0 + m.mExpand) * 1.7 + m.mFlutA * 0.2 +
                            speed * dt * 1.5);
    reach.height = piece.y - 0.03;
    reach.drawn = piece.life > 0.0f;
    reach.castsShadow = piece.life >= 0.001f && reach.height < 0.2;
    return reach;
}

// exp() of minus the contact shadow's exponent at picture uv (u, v).
double ShadowExponent(const Reach& reach, double aspect, double u, double v) {
    const double dx = u * aspect - reach.centreX, dy = (v - 0.03) * 5.0;
    return (dx * dx + dy * dy) / std::max(reach.size * reach.size * 2.0, 1e-6) + std::max(reach.height, 0.0) * 12.0;
}

struct MaskMaterial {
    int material;
    const char* why;
};

TEST_F(DebrisBins, EachBinListsThePiecesThatReachItAndNoOthers) {
    const MaskMaterial materials[] = {
        {kDigital, "pixel-snapped squares"},
        {kWater, "stretched along their motion"},
        {kGasFire, "growing over their life"},
        {kLeafPaper, "fluttering"},
    };
    const Viewport& viewport = kViewports[1];
    const double pixelU = 1.0 / kViewWidth, pixelV = 1.0 / kViewHeight;
    // Bins this far beyond a piece's reach (in pixels) must not list it.
    const double kClearance = 3.0;
    for (const MaskMaterial& mm : materials) {
        for (const StateCase& state : kStateCases) {
            SCOPED_TRACE(::testing::Message() << MaterialRow(mm.material).name << " (" << mm.why << "), " << state.what);
            WritePieces(debris, state.pieces());
            Run run;
            run.material = mm.material;
            run.collide = state.collide;
            run.dt = state.dt;
            Draw(debris, viewport, run);
            // What the bin pass and the composite read.
            const std::vector<Piece> pieces = ReadPieces();
            const std::vector<GLuint> words = ReadBins();
            const int columns = (kViewWidth + vyrfx::kDebrisBinSize - 1) / vyrfx::kDebrisBinSize;
            const int rows = (kViewHeight + vyrfx::kDebrisBinSize - 1) / vyrfx::kDebrisBinSize;
            ASSERT_EQ(debris.Bins().width, columns);
            ASSERT_EQ(debris.Bins().height, rows);

            int listed = 0, leftOut = 0;
            for (int by = 0; by < rows; ++by)
                for (int bx = 0; bx < columns; ++bx) {
                    const GLuint* mask = &words[(static_cast<std::size_t>(by) * columns + bx) * 4];
                    EXPECT_EQ(mask[3], 0u);
                    const int x0 = bx * vyrfx::kDebrisBinSize, x1 = std::min(x0 + vyrfx::kDebrisBinSize, kViewWidth) - 1;
                    const int y0 = by * vyrfx::kDebrisBinSize, y1 = std::min(y0 + vyrfx::kDebrisBinSize, kViewHeight) - 1;
                    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
                        const Reach reach = ReachOf(pieces[static_cast<std::size_t>(i)], MaterialRow(mm.material),
                                                    Aspect(), run.dt);
                        const bool isListed = (mask[i / 32] >> (i % 32)) & 1u;
                        // Reached: a pixel centre of the bin within the reach, or under a shadow
                        // that is not vanishingly faint.
                        bool reached = false;
                        for (int y = y0; y <= y1 && !reached; ++y)
                            for (int x = x0; x <= x1 && !reached; ++x) {
                                const double u = (x + 0.5) * pixelU, v = (y + 0.5) * pixelV;
                                const double d = std::hypot(u * Aspect() - reach.centreX, v - reach.centreY);
                                if (reach.drawn && d < reach.radius * 0.9999) reached = true;
                                if (reach.castsShadow && v < 0.08 && ShadowExponent(reach, Aspect(), u, v) < 60.0)
                                    reached = true;
                            }
                        if (reached) {
                            EXPECT_TRUE(isListed) << "bin " << bx << "," << by << " misses piece " << i;
                        }
                        // Far: every point of the bin, widened, is beyond the reach and outside
                        // any shadow.
                        const double nearU = std::clamp(reach.centreX / Aspect(), (x0 + 0.5 - kClearance) * pixelU,
                                                        (x1 + 0.5 + kClearance) * pixelU);
                        const double nearV = std::clamp(reach.centreY, (y0 + 0.5 - kClearance) * pixelV,
                                                        (y1 + 0.5 + kClearance) * pixelV);
                        const double nearest = std::hypot(nearU * Aspect() - reach.centreX, nearV - reach.centreY);
                        const bool shadowBand = (y0 + 0.5 - kClearance) * pixelV < 0.08;
                        const double floorV = std::clamp(0.03, (y0 + 0.5 - kClearance) * pixelV,
                                                         (y1 + 0.5 + kClearance) * pixelV);
                        const bool farFromShadow = !reach.castsShadow || !shadowBand ||
                                                   ShadowExponent(reach, Aspect(), nearU, floorV) > 130.0;
                        const bool far = (!reach.drawn || nearest > reach.radius * 1.001) && farFromShadow;
                        if (far) {
                            EXPECT_FALSE(isListed) << "bin " << bx << "," << by << " lists piece " << i;
                        }
                        listed += isListed ? 1 : 0;
                        leftOut += isListed ? 0 : 1;
                    }
                }
            EXPECT_GT(listed, 0);
            EXPECT_GT(leftOut, 0);
        }
    }
}

TEST_F(DebrisBins, TheBinTargetIsMadeOncePerViewportSize) {
    WritePieces(debris, VariedGrid());
    Run run;
    Draw(debris, kViewports[0], run);
    const GLuint texture = debris.Bins().texture;
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(debris.Bins().internalFormat, static_cast<GLenum>(GL_RGBA32UI));
    const vyrtest::GlObjectCounts steady = vyrtest::CountGlObjects();
    // Moving the viewport keeps its size: the same bins.
    for (const Viewport& viewport : kViewports) Draw(debris, viewport, run);
    EXPECT_EQ(debris.Bins().texture, texture);
    EXPECT_EQ(vyrtest::CountGlObjects(), steady);

    // A smaller viewport: bins of its size.
    RunStage(run);
    EXPECT_EQ(debris.Bins().width, (width + vyrfx::kDebrisBinSize - 1) / vyrfx::kDebrisBinSize);
    EXPECT_EQ(debris.Bins().height, (height + vyrfx::kDebrisBinSize - 1) / vyrfx::kDebrisBinSize);
    EXPECT_EQ(vyrtest::CountGlObjects(), steady) << "the old bins were given back";

    debris.Release();
    EXPECT_FALSE(debris.Bins().Exists());
}

TEST_F(DebrisBins, ABrokenBinProgramSwitchesTheDebrisOffLikeTheOtherPrograms) {
    debris.Release();
    reference.Release();
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    vyrfx::DebrisProgramTexts broken = vyrfx::DefaultDebrisProgramTexts();
    broken.bins = kBrokenBinShader;
    debris.UseProgramTexts(broken);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(debris.Prepare(width, height));
    const std::string diagnostics = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(diagnostics.find("Fragment Shader error"), std::string::npos);
    EXPECT_TRUE(debris.CompileFailed());
    EXPECT_EQ(debris.Target(), nullptr);
    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "the programs compiled before it are given back";
    // No second attempt until the clean-up.
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(debris.Prepare(width, height));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    debris.Release();
    EXPECT_FALSE(debris.CompileFailed());
    debris.UseProgramTexts(vyrfx::DefaultDebrisProgramTexts());
    EXPECT_TRUE(debris.Prepare(width, height));
}

}  // namespace
}  // namespace debristest
