// The debris preparation and clean-up, through the real plug-in object in-process: the lazy
// compile and its failure flag, the state kept across render-size changes, the pieces frozen
// while the stage is off, and nothing left behind on release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "DebrisHarness.h"
#include "InProcessEffect.h"
#include "effects/Qelt_Tessivaline.h"
#include "framework/shaders/DebrisShaders.h"
#include "framework/shaders/FieldPassShaders.h"
#include "headless/core/GlStateSnapshot.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace debristest {
namespace {

// Frames of two instances compare equal only when both run on the host's clock: the process
// renders offline, as under ffglhost render.
const bool kOffline = setenv("FX_OFFLINE_RENDER", "1", 1) == 0;

// The version line and output are valid, so the undeclared name nope in main is what stops this
// text from compiling.
const char* const kBrokenFragmentShader = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n";

// The fixture owns one input picture and one host clock, while each test makes its own effects and
// host framebuffers. A test therefore calls StopGL on its effects and releases its framebuffers
// itself; TearDown releases just the input texture before the base class ends.
class DebrisPreparation : public vyrtest::GlTest {
protected:
    static constexpr unsigned kWidth = 64;
    static constexpr unsigned kHeight = 36;

    std::unique_ptr<Qelt_Tessivaline> Start(unsigned width = kWidth, unsigned height = kHeight) {
        return vyrtest::StartEffect<Qelt_Tessivaline>(width, height);
    }

    static void Set(Qelt_Tessivaline& effect, const char* name, float value) { vyrtest::SetParam(effect, name, value); }

    // Each call moves the shared clock on by 1/60 s, whichever effect it is given. Two effects
    // drawn in turn through this overload would get different times, so a test that compares their
    // pictures passes the time explicitly.
    FFUInt32 Frame(Qelt_Tessivaline& effect, headless::HostFramebuffer& output) {
        hostTime += 1.0 / 60.0;
        return Frame(effect, output, hostTime);
    }

    FFUInt32 Frame(Qelt_Tessivaline& effect, headless::HostFramebuffer& output, double time) {
        return vyrtest::RunFrame(effect, *input, output, time);
    }

    // When the base set-up skips or fails, this returns before the upload and input stays null,
    // which is why TearDown tests the pointer.
    void SetUp() override {
        vyrtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // An opaque person in the middle of the picture.
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 0);
        // Columns 16 to 47 are filled over the full height, so the person covers u from 0.25 to
        // 0.75. The rest stays at zero, alpha included.
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
                std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
                p[0] = p[1] = p[2] = 128;
                p[3] = 255;
            }
        input = std::make_unique<headless::InputTexture>(pixels, kWidth, kHeight);
    }

    void TearDown() override {
        if (input) input->release();
        vyrtest::GlTest::TearDown();
    }

    // Ten pieces with known values that a later frame can be checked against. Their x runs from
    // 0.02 to 0.20, short of the person's left edge at 16 / 64 = 0.25. Fields not set here stay
    // zero, spin and depth among them.
    static std::vector<Piece> SomeLivePieces() {
        std::vector<Piece> pieces(10);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& piece = pieces[i];
            piece.x = 0.02f + 0.02f * static_cast<float>(i);  // left of the person
            piece.y = 0.7f;
            piece.vx = 0.1f;
            // A positive speed makes x grow by about 0.1 / 60 = 0.0017 in a frame, which the
            // freeze test uses to tell a moving piece from a held one.
            piece.life = 0.9f;
            piece.grav = 3.0f;
            piece.size = 0.02f;
            piece.lifeScale = 1.0f;
        }
        return pieces;
    }

    std::unique_ptr<headless::InputTexture> input;
    // GoogleTest builds a new fixture object for each test, so the clock starts from zero every
    // time.
    double hostTime = 0.0;
};

// Two effects get the same input and the same times. One has a debris program that cannot compile,
// the other has the stage switched off by its material, and their pictures must match byte for
// byte.
TEST_F(DebrisPreparation, AFailedCompileRendersAsIfTheDebrisWereOffUntilRelease) {
    ASSERT_TRUE(kOffline);
    headless::HostFramebuffer withDebris(kWidth, kHeight), without(kWidth, kHeight);
    auto effect = Start();
    auto reference = Start();
    Set(*effect, "Material", kDigital);
    Set(*effect, "Debris", 1.0f);
    Set(*reference, "Material", kNone);
    Set(*reference, "Debris", 1.0f);
    vyrfx::DebrisSystem& debris = effect->GetDebris();
    vyrfx::DebrisProgramTexts broken = vyrfx::DefaultDebrisProgramTexts();
    // Just the capture text is replaced, so one bad program among good ones has to be enough to
    // keep the whole debris stage off.
    broken.capture = kBrokenFragmentShader;
    // The texts must be in place before the first frame, because that frame triggers the lazy
    // compile.
    debris.UseProgramTexts(broken);

    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Frame(*effect, withDebris, 1.0), FF_SUCCESS);
    const std::string firstDiagnostics = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(firstDiagnostics.find("Fragment Shader error"), std::string::npos);
    EXPECT_TRUE(debris.CompileFailed());
    EXPECT_EQ(debris.Target(), nullptr);
    EXPECT_EQ(debris.StepCounter(), 0) << "no debris stage";
    ASSERT_EQ(Frame(*reference, without, 1.0), FF_SUCCESS);
    EXPECT_EQ(withDebris.readRGBA8(), without.readRGBA8());

    // Later frames do not try again, and look exactly like frames without debris.
    for (int frame = 0; frame < 2; ++frame) {
        const double time = 1.0 + (frame + 1) / 60.0;
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(Frame(*effect, withDebris, time), FF_SUCCESS);
        // A second compile attempt would print its error again, so empty output shows that the
        // failure flag held it back.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(Frame(*reference, without, time), FF_SUCCESS);
        EXPECT_EQ(withDebris.readRGBA8(), without.readRGBA8());
    }
    EXPECT_EQ(debris.StepCounter(), 0);
    const std::vector<std::uint8_t> picture = without.readRGBA8();
    // Two blank pictures would also compare equal, so this makes sure that the comparisons above
    // had something to compare.
    EXPECT_TRUE(std::any_of(picture.begin(), picture.end(), [](std::uint8_t v) { return v > 0; })) << "not empty";

    // The clean-up clears the flag; with good programs the debris comes on.
    debris.UseProgramTexts(vyrfx::DefaultDebrisProgramTexts());
    // StopGL is what clears the failure flag. Swapping the texts alone would leave it set, so the
    // clean-up has to come between the failed frames and the next StartGL.
    effect->StopGL();
    EXPECT_FALSE(debris.CompileFailed());
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
    ASSERT_EQ(Frame(*effect, withDebris), FF_SUCCESS);
    EXPECT_NE(debris.Target(), nullptr);
    // The count is 1 because the three failed frames added nothing to it.
    EXPECT_EQ(debris.StepCounter(), 1);
    effect->StopGL();
    reference->StopGL();
    withDebris.release();
    without.release();
}

TEST_F(DebrisPreparation, ARenderSizeChangeKeepsThePieces) {
    headless::HostFramebuffer small(kWidth, kHeight), large(96, 54);
    auto effect = Start();
    Set(*effect, "Material", kDigital);
    Set(*effect, "Debris", 1.0f);
    vyrfx::DebrisSystem& debris = effect->GetDebris();
    ASSERT_EQ(Frame(*effect, small), FF_SUCCESS);
    EXPECT_EQ(debris.DebrisWidth(), static_cast<int>(kWidth));
    // The state textures exist from the first debris frame on, so the pieces can be written only
    // after it. They go into the newest state, which the next step reads.
    WritePieces(debris, SomeLivePieces());
    GLuint names[vyrfx::kDebrisStateCount];
    for (int k = 0; k < vyrfx::kDebrisStateCount; ++k) names[k] = debris.NewestState(k).texture;

    effect->Resize(FFGLViewportStruct{0, 0, 96, 54});
    ASSERT_EQ(Frame(*effect, large), FF_SUCCESS);
    EXPECT_EQ(debris.DebrisWidth(), 96);
    EXPECT_EQ(debris.DebrisHeight(), 54);
    EXPECT_EQ(debris.Target()->width, 96);
    const std::vector<Piece> after = ReadPieces(debris);
    // With a life scale of 1 a frame takes (1/60) / mLife off the life. The lower bound of 0.85
    // allows a loss of 0.05, which holds for a material life above a third of a second; cleared
    // textures would give 0 and fail.
    for (int i = 0; i < 10; ++i) {
        EXPECT_GT(after[static_cast<std::size_t>(i)].life, 0.85f) << "piece " << i << " lives on";
        EXPECT_LT(after[static_cast<std::size_t>(i)].life, 0.9f) << "piece " << i << " aged one frame";
    }
    // The same targets, one flip on.
    for (int k = 0; k < vyrfx::kDebrisStateCount; ++k) {
        // Read after the resize frame, this is the texture that the latest step wrote. It must
        // differ from the saved name because a step writes to the other side of the pair, while
        // the saved texture must still exist.
        const GLuint older = debris.NewestState(k).texture;
        EXPECT_NE(older, names[k]);
        EXPECT_TRUE(glIsTexture(names[k]));
    }
    effect->StopGL();
    small.release();
    large.release();
}

// The two ways to switch the stage off: no material at full amount, or a real material with an
// amount too small to count. The material is a float because parameters are set as floats.
struct FreezeCase {
    const char* what;
    float material;
    float amount;
};

TEST_F(DebrisPreparation, PiecesFreezeWhileTheStageIsOffThenContinue) {
    headless::HostFramebuffer output(kWidth, kHeight);
    const FreezeCase cases[] = {
        {"Material None", static_cast<float>(kNone), 1.0f},
        {"Debris 0.001", static_cast<float>(kDigital), 0.001f},
    };
    for (const FreezeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto effect = Start();
        vyrfx::DebrisSystem& debris = effect->GetDebris();
        Set(*effect, "Material", kDigital);
        Set(*effect, "Debris", 1.0f);
        ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
        WritePieces(debris, SomeLivePieces());
        // The reference is read back from the textures instead of taken from the list, so the
        // exact comparisons below set stored texels against stored texels, in every slot returned.
        const std::vector<Piece> frozen = ReadPieces(debris);
        const int steps = debris.StepCounter();
        const float clock = debris.PieceClock();

        Set(*effect, "Material", c.material);
        Set(*effect, "Debris", c.amount);
        // The host clock goes on by 3/60 s here, yet neither the step counter nor the piece clock
        // may follow it.
        for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
        const std::vector<Piece> still = ReadPieces(debris);
        EXPECT_EQ(debris.StepCounter(), steps);
        EXPECT_EQ(debris.PieceClock(), clock);
        for (std::size_t i = 0; i < frozen.size(); ++i) {
            EXPECT_EQ(still[i].x, frozen[i].x) << "piece " << i;
            EXPECT_EQ(still[i].y, frozen[i].y) << "piece " << i;
            EXPECT_EQ(still[i].life, frozen[i].life) << "piece " << i;
        }

        Set(*effect, "Material", kDigital);
        Set(*effect, "Debris", 1.0f);
        ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
        EXPECT_EQ(debris.StepCounter(), steps + 1);
        const std::vector<Piece> moving = ReadPieces(debris);
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_LT(moving[i].life, frozen[i].life) << "piece " << i;
            // A loss under 0.02 in 1/60 s fits a material life above about 0.83 s at life scale 1.
            // The bound keeps the first frame after the pause from ageing the pieces by a large
            // jump.
            EXPECT_GT(moving[i].life, frozen[i].life - 0.02f) << "piece " << i << ": one frame of 1/60 s";
            EXPECT_GT(moving[i].x, frozen[i].x) << "piece " << i;
        }
        effect->StopGL();
    }
    output.release();
}

TEST_F(DebrisPreparation, ReleaseLeavesNothingAndTheNextPreparationStartsAfresh) {
    headless::HostFramebuffer output(kWidth, kHeight);
    // Counted after the input texture and the host framebuffer exist but before the effect starts,
    // so an equal count after StopGL means that the effect's own objects are gone.
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    const std::size_t entries = vyrfx::SharedTargetEntryCount();
    auto effect = Start();
    Set(*effect, "Material", kSolid);
    Set(*effect, "Debris", 1.0f);
    vyrfx::DebrisSystem& debris = effect->GetDebris();
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
    WritePieces(debris, SomeLivePieces());
    const int setIndex = debris.SetIndex();
    const float clock = debris.PieceClock();
    EXPECT_EQ(debris.StepCounter(), 3);
    EXPECT_NEAR(clock, 3.0f / 60.0f, 1e-6f);

    effect->StopGL();
    EXPECT_EQ(vyrtest::CountGlObjects(), before);
    EXPECT_EQ(vyrfx::SharedTargetEntryCount(), entries);
    EXPECT_EQ(debris.Target(), nullptr);
    EXPECT_EQ(debris.DebrisWidth(), 0);
    EXPECT_EQ(debris.DebrisHeight(), 0);
    EXPECT_FALSE(debris.NewestState(0).Exists());
    // Release drops the targets and sizes but not the counters: set index, piece clock and step
    // count carry on from their old values when the effect starts again.
    EXPECT_EQ(debris.SetIndex(), setIndex) << "kept";
    EXPECT_EQ(debris.PieceClock(), clock) << "kept";
    EXPECT_EQ(debris.StepCounter(), 3) << "kept";

    // Fresh, cleared targets: the pieces written before are gone.
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
    // With the amount at zero the frame runs no debris stage, so no births can fill the new
    // textures. Prepare is then called directly to create them, and any life found below would be
    // left over from before.
    Set(*effect, "Debris", 0.0f);
    ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
    ASSERT_TRUE(debris.Prepare(static_cast<int>(kWidth), static_cast<int>(kHeight)));
    for (const Piece& piece : ReadPieces(debris)) ASSERT_EQ(piece.life, 0.0f);
    effect->StopGL();
    output.release();
}

TEST_F(DebrisPreparation, ADebrisFrameHandsTheHostStateBack) {
    headless::HostFramebuffer output(kWidth, kHeight);
    auto effect = Start();
    Set(*effect, "Material", kSparks);
    Set(*effect, "Debris", 1.0f);
    // The first frame does the lazy compile and creates the targets. The snapshots are taken
    // around the second, so they compare an ordinary debris frame.
    ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
    glViewport(0, 0, kWidth, kHeight);
    const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(16);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
    EXPECT_EQ(effect->GetDebris().StepCounter(), 2);
    // The snapshot before was taken with this framebuffer bound, so it is bound again here;
    // otherwise the binding itself would show up as a difference. The viewport is not set again,
    // so a change to it would be reported.
    glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
    const headless::GlStateSnapshot after = headless::GlStateSnapshot::capture(16);
    for (const std::string& line : headless::differences(before, after)) ADD_FAILURE() << line;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    effect->StopGL();
    output.release();
}

TEST_F(DebrisPreparation, APersonMovingFastShedsPieces) {
    headless::HostFramebuffer output(kWidth, kHeight);
    auto effect = Start();
    Set(*effect, "Material", kAuto);
    Set(*effect, "Debris", 1.0f);
    vyrfx::DebrisSystem& debris = effect->GetDebris();
    int born = 0;
    for (int frame = 0; frame < 12; ++frame) {
        // The person jumps 4 pixels to the side every frame.
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 0);
        // The left edge goes 4, 8, ... 24 and then back to 4, a jump of 20 pixels at frame 6. The
        // right edge reaches at most 24 + 20 = 44, inside the 64 pixel picture.
        const unsigned left = 4 + static_cast<unsigned>(frame % 6) * 4;
        for (unsigned y = 4; y < kHeight - 4; ++y)
            for (unsigned x = left; x < left + 20; ++x) {
                std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
                p[0] = p[1] = p[2] = 160;
                p[3] = 255;
            }
        input->upload(pixels.data());
        ASSERT_EQ(Frame(*effect, output), FF_SUCCESS);
        // The spawned flag marks births of the last stage alone, so the pieces have to be read
        // after each frame and the counts added up.
        born += static_cast<int>(Newborn(ReadPieces(debris)).size());
    }
    EXPECT_GT(born, 0);
    EXPECT_EQ(debris.StepCounter(), 12);
    effect->StopGL();
    output.release();
}

// A refused size must not set the compile flag, since that flag would block later attempts until a
// release. Release is also called here on a system that was never successfully prepared.
TEST_F(DebrisPreparation, InvalidSizesFail) {
    vyrfx::DebrisSystem debris;
    EXPECT_FALSE(debris.Prepare(0, 36));
    EXPECT_FALSE(debris.Prepare(64, -1));
    EXPECT_FALSE(debris.CompileFailed());
    debris.Release();
}

}  // namespace
}  // namespace debristest
