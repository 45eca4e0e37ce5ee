// The frame pipeline's rules (field size, render scale and size, frame interval, bar clock,
// the stabilisation decision) and its resources (scaled target sharing, release and rebuild),
// on the plug-in object in-process.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "effects/Qelt_Tessivaline.h"
#include "framework/FXBase.h"
#include "framework/FieldPassUniforms.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

// ---------------------------------------------------------------- rules without GL

struct FieldSizeCase {
    unsigned width, height;
    // Only the height is stored, because the expected width is 480 in each case.
    int fieldHeight;
};

// The expected heights are 480 * height / width, rounded to nearest and held between 16 and 2048.
// So 1080x1920 gives 853.33 and then 853, 640x481 gives 360.75 and then 361, and 5000x1 gives
// about 0.1, which is raised to 16. The 9x40 and 9x38 cases sit on either side of the upper limit:
// 2133.3 is cut to 2048, while 2026.67 passes as 2027.
TEST(FrameRules, FieldSize) {
    const FieldSizeCase cases[] = {
        {1920, 1080, 270}, {1080, 1920, 853}, {5000, 1, 16}, {1280, 720, 270}, {640, 481, 361},
        {0, 0, 480},  // width and height 0 count as 1
        {3, 1, 160},
        {1, 200, 2048},  // taller than 1:4.27 is held at 2048 rows
        {9, 40, 2048},
        {9, 38, 2027},
    };
    for (const FieldSizeCase& c : cases) {
        const vyrfx::FieldSize size = vyrfx::FieldSizeFor(c.width, c.height);
        EXPECT_EQ(size.width, 480) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.fieldHeight) << c.width << "x" << c.height;
    }
}

struct RenderSizeCase {
    const char* what;
    // The raw parameter value, a float as the host delivers it: 0 is Auto, 1 Full, 2 is 75% and 3
    // is 50%. Values in between, such as 1.6, must round to one of these.
    float option;
    int width, height;
    int renderWidth, renderHeight;
};

// Checks the two steps together: an option and a size give one scale, and that scale is then
// applied to width and height separately. The floor of 16 belongs to the second step, so 10x10 at
// 50% comes out as 16x16 instead of 5x5.
TEST(FrameRules, RenderSize) {
    const RenderSizeCase cases[] = {
        {"Full", 1.0f, 1920, 1080, 1920, 1080},
        {"75%", 2.0f, 1920, 1080, 1440, 810},
        {"50%", 3.0f, 1920, 1080, 960, 540},
        {"50% never below 16", 3.0f, 10, 10, 16, 16},
        {"Auto at 3840x2160 stays full", 0.0f, 3840, 2160, 3840, 2160},
        {"Auto at 5120x2880 keeps the 4K pixel count", 0.0f, 5120, 2880, 3840, 2160},
        {"Auto just under the threshold stays full", 0.0f, 4173, 2348, 4173, 2348},
        {"an option value rounds to the nearest", 1.6f, 1920, 1080, 1440, 810},
        {"an unknown option value is Auto", 7.0f, 1920, 1080, 1920, 1080},
    };
    for (const RenderSizeCase& c : cases) {
        const double scale = FXBase::RenderScaleFor(c.option, c.width, c.height);
        EXPECT_EQ(FXBase::RenderExtent(c.width, scale), c.renderWidth) << c.what;
        EXPECT_EQ(FXBase::RenderExtent(c.height, scale), c.renderHeight) << c.what;
    }
    // 5120x2880 has 14,745,600 pixels and 3840x2160 has 8,294,400. The ratio is 0.5625, and its
    // square root, 0.75, is the scale for each side.
    EXPECT_NEAR(FXBase::RenderScaleFor(0.0f, 5120, 2880), 0.75, 1e-12);
    // One row more than the 4173x2348 case above, which stays at full size. Keeping the 4K pixel
    // count here needs sqrt(8,294,400 / 9,802,377), about 0.9199, so Auto starts scaling just
    // under 0.92 and jumps there from 1 instead of sliding down gradually.
    EXPECT_LT(FXBase::RenderScaleFor(0.0f, 4173, 2349), 0.92) << "9,802,377 pixels is past the threshold";
}

struct IntervalCase {
    const char* what;
    // Host times in seconds; a previous time of -1 stands for "no frame yet".
    double previous, now;
    float dt;
};

// 1/60 s as the 32-bit float the frame interval holds.
constexpr float kSixtiethOfASecond = 0.016666668f;

// An unusable step (no previous time, time repeated or reversed, NaN) falls back to 1/60 s, while
// a usable one is held between 1/240 and 1/15 s. A pause of 1 s therefore advances the effect by
// only about 0.067 s.
TEST(FrameRules, FrameInterval) {
    const IntervalCase cases[] = {
        {"no previous time", -1.0, 5.0, kSixtiethOfASecond},
        {"host time went backwards", 5.0, 4.0, kSixtiethOfASecond},
        {"host time repeated", 5.0, 5.0, kSixtiethOfASecond},
        {"1 ms apart is held at 1/240", 5.0, 5.001, static_cast<float>(1.0 / 240.0)},
        {"1 s apart is held at 1/15", 5.0, 6.0, static_cast<float>(1.0 / 15.0)},
        {"30 ms apart passes", 5.0, 5.03, static_cast<float>(5.03 - 5.0)},
        {"NaN host time", 5.0, std::nan(""), kSixtiethOfASecond},
    };
    // The comparison is exact, so the expected values must be worked out in double and narrowed
    // once at the end. That is why the 30 ms case is written as 5.03 - 5.0: the double difference
    // need not equal the literal 0.03.
    for (const IntervalCase& c : cases) EXPECT_EQ(FXBase::FrameIntervalFor(c.previous, c.now), c.dt) << c.what;
    // Before its first frame an instance holds 1/60 s, which the passes that run ahead of
    // the frame-interval update use on the first frame.
    const Qelt_Tessivaline fresh;
    EXPECT_EQ(fresh.GetFrameInterval(), kSixtiethOfASecond);
}

// ---------------------------------------------------------------- frames in-process

class Pipeline : public vyrtest::GlTest {
protected:
    static std::unique_ptr<Qelt_Tessivaline> Start(unsigned width, unsigned height) {
        return vyrtest::StartEffect<Qelt_Tessivaline>(width, height);
    }
    static FFUInt32 Frame(Qelt_Tessivaline& effect, headless::InputTexture& input, headless::HostFramebuffer& output,
                          double hostTime) {
        return vyrtest::RunFrame(effect, input, output, hostTime);
    }
    static void Set(Qelt_Tessivaline& effect, const char* name, float value) { vyrtest::SetParam(effect, name, value); }

    // Builds a uniform RGBA8 picture. Integer division puts half the alpha in the colour channels,
    // so alpha 255 gives a grey of 127 and alpha 200 a grey of 100.
    static std::vector<std::uint8_t> Grey(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
        // The cast comes first so that the product is formed in size_t and not in 32 bits. The
        // fill writes all four channels, and the loop after it overwrites each fourth byte with
        // the alpha.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, alpha / 2);
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
        return pixels;
    }
};

// Two instances with the same viewport and render scale must end up on one scaled target, which
// lives until its last user stops. The order matters: the sharing checks need both instances to
// have drawn a frame, and the release checks stop them one at a time.
TEST_F(Pipeline, SeventyFivePercentDrawsIntoASharedScaledTargetAndBlits) {
    // The last two sizes are the texture's allocated size, 8 rows taller than the picture, so that
    // maxUV differs from 1 in the vertical direction.
    headless::InputTexture input(Grey(1920, 1080, 255), 1920, 1080, 1920, 1088);
    headless::HostFramebuffer output(1920, 1080);
    auto first = Start(1920, 1080);
    auto second = Start(1920, 1080);
    Set(*first, "Render_Scale", 2.0f);
    Set(*second, "Render_Scale", 2.0f);
    EXPECT_EQ(Frame(*first, input, output, 0.0), FF_SUCCESS);
    EXPECT_EQ(first->GetScaledWidth(), 1440);
    EXPECT_EQ(first->GetScaledHeight(), 810);
    EXPECT_EQ(Frame(*second, input, output, 0.0), FF_SUCCESS);
    EXPECT_EQ(vyrfx::SharedTargetUsers(first->GetScaledTargetHandle()), 2) << "the second instance shares it";
    EXPECT_EQ(first->GetScaledTargetHandle().Target(), second->GetScaledTargetHandle().Target());

    // maxUV of a 1920x1088 texture holding a 1920x1080 picture.
    GLfloat maxUV[2] = {0, 0};
    // Reads the value stored in the program object, which stays there after the frame has been
    // drawn, so the program need not be bound again.
    glGetUniformfv(first->GetShader().GetGLID(), glGetUniformLocation(first->GetShader().GetGLID(), "maxUV"), maxUV);
    EXPECT_FLOAT_EQ(maxUV[0], 1.0f);
    EXPECT_FLOAT_EQ(maxUV[1], 1080.0f / 1088.0f);

    // The output is the picture (a mid grey person over the transparent background would
    // not be black everywhere).
    const std::vector<std::uint8_t> pixels = output.readRGBA8();
    // The alpha byte of the pixel at row 540, column 960, the middle of the output: (540 * 1920 +
    // 960) * 4 + 3.
    EXPECT_GT(pixels[(540 * 1920 + 960) * 4 + 3], 0);

    // Taken while both instances still hold the target. Comparing against this count, not against
    // a fixed number, keeps the check independent of other entries in the shared table.
    const std::size_t entries = vyrfx::SharedTargetEntryCount();
    first->StopGL();
    // Stopping the first instance must only drop its own use; the second still draws into the
    // target.
    EXPECT_EQ(vyrfx::SharedTargetUsers(second->GetScaledTargetHandle()), 1);
    second->StopGL();
    EXPECT_EQ(vyrfx::SharedTargetEntryCount(), entries - 1);
    input.release();
    output.release();
}

// The 64x36 input stays the same throughout while the viewport turns from landscape to portrait,
// so the change of field height from 270 to 853 can only come from the viewport.
TEST_F(Pipeline, FieldTargetsFollowTheViewportAndSurviveARestart) {
    headless::InputTexture input(Grey(64, 36, 255), 64, 36);
    headless::HostFramebuffer output(64, 36);
    auto effect = Start(1920, 1080);
    ASSERT_EQ(Frame(*effect, input, output, 0.0), FF_SUCCESS);
    EXPECT_EQ(effect->GetFieldSize().height, 270);
    EXPECT_TRUE(effect->GetMotionFieldPair().BothExist());
    EXPECT_TRUE(effect->GetInertiaTarget().Exists());

    const FFGLViewportStruct portrait{0, 0, 1080, 1920};
    effect->Resize(portrait);
    ASSERT_EQ(Frame(*effect, input, output, 1.0 / 60), FF_SUCCESS);
    EXPECT_EQ(effect->GetFieldSize().height, 853);
    // A new pair starts with a warm-up of 2 and each run takes one off, so 1 means that the pair
    // was created again and has run once since the resize.
    EXPECT_EQ(effect->GetPhysicsFieldPair().warmUp, 1) << "re-created pairs restart their warm-up";

    effect->StopGL();
    // After StopGL the field size reads 0 and the pairs are gone. The same object must then build
    // them again on StartGL and the next frame, without being constructed anew.
    EXPECT_EQ(effect->GetFieldSize().height, 0);
    EXPECT_FALSE(effect->GetMaskFieldPair().BothExist());
    const FFGLViewportStruct viewport{0, 0, 1920, 1080};
    ASSERT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
    ASSERT_EQ(Frame(*effect, input, output, 2.0 / 60), FF_SUCCESS);
    EXPECT_EQ(effect->GetFieldSize().height, 270);
    EXPECT_TRUE(effect->GetMaskFieldPair().BothExist());
    effect->StopGL();
    input.release();
    output.release();
}

TEST_F(Pipeline, FrameIntervalFollowsTheHostClock) {
    headless::InputTexture input(Grey(32, 32, 255), 32, 32);
    headless::HostFramebuffer output(32, 32);
    auto effect = Start(32, 32);
    // One instance runs through all steps, so each interval depends on the step before. The last
    // step shows that a backward jump is still remembered as the previous time: 10.52 is measured
    // from 10.5 and gives about 0.02 s. Measured from 11.0 it would count as reversed and give
    // 1/60 s.
    const struct {
        double hostTime;
        float dt;
    } steps[] = {{10.0, 1.0f / 60.0f}, {10.001, static_cast<float>(1.0 / 240.0)}, {11.0, static_cast<float>(1.0 / 15.0)},
                 {10.5, 1.0f / 60.0f}, {10.52, static_cast<float>(10.52 - 10.5)}};
    for (const auto& step : steps) {
        ASSERT_EQ(Frame(*effect, input, output, step.hostTime), FF_SUCCESS);
        EXPECT_EQ(effect->GetFrameInterval(), step.dt) << "host time " << step.hostTime;
    }
    effect->StopGL();
    input.release();
    output.release();
}

// An effect whose main program draws the bar clock it was given into red, so that the
// upload can be read back from the output.
class BeatClockEffect : public FXBase {
public:
    BeatClockEffect() {
        // The main program must really use beatClock, because a GL compiler may drop an unused
        // uniform and its location would then be -1.
        SetupFramework("void main()\n{\n    fragColor = vec4(beatClock, 0.0, 0.0, 1.0);\n}\n", /*make3D=*/false,
                       /*autoMaterialIndex=*/0, /*maskDefault=*/2);
    }
};

TEST_F(Pipeline, BarClockCountsWrapsOfTheBarPhase) {
    headless::InputTexture input(Grey(32, 32, 255), 32, 32);
    // A float target is needed because the clock passes 1 (up to 1.6 here), which an 8-bit target
    // would clamp, and because the values are compared at float precision.
    headless::HostFramebuffer output(32, 32, headless::FramebufferFormat::RGBA32F);
    auto effect = vyrtest::StartEffect<BeatClockEffect>(32, 32);
    const GLuint program = effect->GetShader().GetGLID();
    const GLint location = glGetUniformLocation(program, "beatClock");
    ASSERT_GE(location, 0) << "the probe's main program reads beatClock";
    // The clock is the number of wraps plus the phase. The fall from 0.95 to 0.05 counts as a new
    // bar and gives 1.05. The smaller falls from 0.6 to 0.2 and from 0.2 to 0.0 do not count, so
    // the clock steps back to 1.2 and 1.0 within the same bar.
    const struct {
        float phase;
        float beatClock;
    } steps[] = {{0.5f, 0.5f}, {0.95f, 0.95f}, {0.05f, 1.05f}, {0.6f, 1.6f}, {0.2f, 1.2f}, {0.0f, 1.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "phase " << step.phase);
        effect->SetBeatInfo(120.0f, step.phase);
        // The host time stays at 0 for all steps, so any change in the clock comes from the phase
        // alone.
        ASSERT_EQ(vyrtest::RunFrame(*effect, input, output, 0.0), FF_SUCCESS);
        EXPECT_FLOAT_EQ(effect->GetBeatClock(), step.beatClock);
        // Starts at -1, a value no step expects, so a read that writes nothing cannot pass.
        GLfloat uploaded = -1.0f;
        glGetUniformfv(program, location, &uploaded);
        EXPECT_FLOAT_EQ(uploaded, step.beatClock) << "the uniform's value";
        const std::vector<float> drawn = output.readFloat();
        EXPECT_FLOAT_EQ(drawn[0], step.beatClock) << "what the main program drew";
        // Red at row 16, column 16. Together with the first pixel, this shows that the draw
        // reached the middle of the output as well as a corner.
        EXPECT_FLOAT_EQ(drawn[(16 * 32 + 16) * 4], step.beatClock);
    }
    effect->StopGL();
    input.release();
    output.release();
}

// Reads a float or vec2 uniform back from a program (a float fills the first element); the
// test fails when the program does not use it.
std::array<float, 2> UniformValue(GLuint program, const char* name) {
    std::array<float, 2> value{-1.0f, -1.0f};
    const GLint location = glGetUniformLocation(program, name);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value. The guard on the next line then keeps location -1 away from
    // glGetUniformfv, which would raise a GL error, and the caller gets -1, -1.
    EXPECT_GE(location, 0) << name;
    if (location >= 0) glGetUniformfv(program, location, value.data());
    return value;
}

// After three frames with every setting away from its default, each field pass holds the
// values of the uniform rules (tested one by one in the field tests) for this frame's inputs:
// the host input's maxUV, the field and stabilisation sizes, the parameters, the previous
// frame's interval for the stabilisers, motion and reveal, this frame's for the physics, and
// each pair's own warm-up counter (all warm by the third frame). The blur and physics
// programs keep what their last pass of the frame set.
TEST_F(Pipeline, FieldPassesReceiveTheUniformRulesValues) {
    headless::InputTexture input(Grey(48, 27, 200), 48, 27, 64, 32);
    headless::HostFramebuffer output(64, 36);
    auto effect = Start(64, 36);
    // These values appear again as literals in the expected-value calls below (0.5 for smoothing,
    // 0.3 and 0.8 for motion, 1.5 for inertia, 1 and 0.2 for the mask), so change both places
    // together.
    const struct {
        const char* name;
        float value;
    } settings[] = {{"Edge_Smooth", 0.5f}, {"Motion_Mode", 1.0f}, {"Motion_Sens", 0.3f}, {"Motion_Decay", 0.8f},
                    {"Inertia", 1.5f},     {"Mask_Source", 1.0f}, {"Luma_Key", 0.2f}};
    for (const auto& setting : settings) Set(*effect, setting.name, setting.value);
    float previousDt = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        // Read before the frame runs, so after the loop it holds the interval of the second frame,
        // while dt below holds that of the third.
        previousDt = effect->GetFrameInterval();
        ASSERT_EQ(Frame(*effect, input, output, frame / 30.0), FF_SUCCESS);
    }
    const float dt = effect->GetFrameInterval();
    ASSERT_EQ(previousDt, static_cast<float>(1.0 / 30.0)) << "the second frame came 1/30 s after the first";
    const vyrfx::UniformVec2 maxUV = vyrfx::InputCoordinateScale(48, 27, 64, 32);
    const int fieldHeight = effect->GetFieldSize().height;
    // 480 * 36 / 64 = 270, from the 64x36 viewport and not from the 48x27 picture.
    ASSERT_EQ(fieldHeight, 270);
    const FXBase::PassPrograms programs = effect->GetPassPrograms();

    // Exact comparison works because both sides come from the same rule function and a float
    // uniform is read back as it was stored.
    const auto expectVec2 = [](GLuint program, const char* name, vyrfx::UniformVec2 expected) {
        const std::array<float, 2> value = UniformValue(program, name);
        EXPECT_EQ(value[0], expected.x) << name;
        EXPECT_EQ(value[1], expected.y) << name;
    };
    const auto expectFloat = [](GLuint program, const char* name, float expected) {
        EXPECT_EQ(UniformValue(program, name)[0], expected) << name;
    };
    {
        SCOPED_TRACE("input stabiliser");
        const vyrfx::InputStabiliserUniforms u = vyrfx::InputStabiliserUniformsFor(maxUV, 0.5f, previousDt, 0);
        expectVec2(programs.inputStabiliser, "maxUV", u.maxUV);
        expectFloat(programs.inputStabiliser, "amin", u.amin);
        expectFloat(programs.inputStabiliser, "warm", u.warm);
    }
    {
        SCOPED_TRACE("reveal");
        // Reveal works at the input texture's allocated size, 64x32, and not at the field size
        // that the mask, motion and physics rules take.
        const vyrfx::RevealUniforms u = vyrfx::RevealUniformsFor(64, 32, 0.3f, 0.8f, previousDt, 0, 0);
        expectVec2(programs.reveal, "texel", u.texel);
        expectFloat(programs.reveal, "thr", u.thr);
        expectFloat(programs.reveal, "decay", u.decay);
        expectFloat(programs.reveal, "warm", u.warm);
    }
    {
        SCOPED_TRACE("mask");
        const vyrfx::MaskUniforms u = vyrfx::MaskUniformsFor(maxUV, fieldHeight, 1.0f, 0.2f);
        expectVec2(programs.mask, "maxUV", u.maxUV);
        expectVec2(programs.mask, "fieldTexel", u.fieldTexel);
        expectFloat(programs.mask, "maskMode", u.maskMode);
        expectFloat(programs.mask, "lumaKey", u.lumaKey);
    }
    {
        SCOPED_TRACE("vertical blur, the second blur pass");
        // The blur program runs twice per frame, so what can be read back afterwards belongs to
        // the vertical pass; the horizontal pass's values have been overwritten.
        const vyrfx::BlurUniforms u = vyrfx::VerticalBlurUniforms(fieldHeight);
        expectVec2(programs.blur, "dir", u.dir);
        expectFloat(programs.blur, "passIndex", u.passIndex);
    }
    {
        SCOPED_TRACE("mask stabiliser");
        const vyrfx::MaskStabiliserUniforms u = vyrfx::MaskStabiliserUniformsFor(0.5f, previousDt, 0);
        expectFloat(programs.maskStabiliser, "amin", u.amin);
        expectFloat(programs.maskStabiliser, "warm", u.warm);
    }
    {
        SCOPED_TRACE("motion");
        const vyrfx::MotionUniforms u = vyrfx::MotionUniformsFor(maxUV, fieldHeight, 0.3f, 0.8f, previousDt, 0);
        expectVec2(programs.motion, "maxUV", u.maxUV);
        expectVec2(programs.motion, "fieldTexel", u.fieldTexel);
        expectFloat(programs.motion, "sens", u.sens);
        expectFloat(programs.motion, "decay", u.decay);
        expectFloat(programs.motion, "warm", u.warm);
    }
    {
        SCOPED_TRACE("physics");
        // Takes dt, this frame's interval, where the stabilisers, reveal and motion above take
        // previousDt.
        const vyrfx::PhysicsUniforms u = vyrfx::PhysicsUniformsFor(fieldHeight, dt, 0, 1.5f);
        expectVec2(programs.physics, "fieldTexel", u.fieldTexel);
        expectFloat(programs.physics, "dt", u.dt);
        expectFloat(programs.physics, "warm", u.warm);
        expectFloat(programs.physics, "inertia", u.inertia);
    }
    effect->StopGL();
    input.release();
    output.release();
}

struct StabilisationCase {
    const char* what;
    float scope;  // 1 "Person", 0 "Full Frame"
    float edgeSmooth;
    float motionMode;
    // Whether the input stabiliser runs, and with it whether its pair of targets exists.
    bool active;
    bool reveal;
};

// The cases spell out the rule: motion switches stabilisation on whatever the scope and smoothing,
// and without motion it needs both the "Person" scope and smoothing above 0. The reveal pair
// follows motion alone.
TEST_F(Pipeline, StabilisationDecision) {
    const StabilisationCase cases[] = {
        {"person, smoothing, motion off", 1.0f, 0.8f, 0.0f, true, false},
        {"person, no smoothing, motion off", 1.0f, 0.0f, 0.0f, false, false},
        {"full frame, smoothing, motion off", 0.0f, 0.8f, 0.0f, false, false},
        {"full frame, motion on", 0.0f, 0.8f, 1.0f, true, true},
        {"person, no smoothing, motion on", 1.0f, 0.0f, 1.0f, true, true},
    };
    headless::InputTexture input(Grey(48, 27, 200), 48, 27, 64, 32);
    headless::HostFramebuffer output(48, 27);
    for (const StabilisationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance for each case, so that targets created by an earlier case cannot make
        // the existence checks pass or fail.
        auto effect = Start(48, 27);
        Set(*effect, "Scope", c.scope);
        Set(*effect, "Edge_Smooth", c.edgeSmooth);
        Set(*effect, "Motion_Mode", c.motionMode);
        ASSERT_EQ(Frame(*effect, input, output, 0.0), FF_SUCCESS);
        EXPECT_EQ(effect->IsStabilisationActive(), c.active);
        EXPECT_EQ(effect->GetStabilisedInputPair().BothExist(), c.active);
        EXPECT_EQ(effect->GetRevealPair().BothExist(), c.reveal);
        if (c.active) {
            // 64 is the allocated width of the input texture; the picture itself is only 48 wide.
            EXPECT_EQ(effect->GetStabilisedInputPair().halves[0].width, 64) << "stabilisation runs at the hardware size";
            EXPECT_EQ(effect->GetStabilisedInputPair().warmUp, 1);
        }
        effect->StopGL();
    }
    input.release();
    output.release();
}

// Once stabilisation has paused, its stored picture is out of date, so the warm-up has to start
// over on return. One instance runs through all stages because each check builds on the counters
// left by the frames before.
TEST_F(Pipeline, StabilisationRestartsItsWarmUpAfterAPause) {
    headless::InputTexture input(Grey(32, 32, 200), 32, 32);
    headless::HostFramebuffer output(32, 32);
    auto effect = Start(32, 32);
    // The default settings already have stabilisation on. The counter goes from 2 to 1 to 0 and
    // stays at 0 for the third frame.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(*effect, input, output, i / 60.0), FF_SUCCESS);
    EXPECT_EQ(effect->GetStabilisedInputPair().warmUp, 0);
    Set(*effect, "Edge_Smooth", 0.0f);  // pause
    ASSERT_EQ(Frame(*effect, input, output, 3 / 60.0), FF_SUCCESS);
    EXPECT_FALSE(effect->IsStabilisationActive());
    Set(*effect, "Edge_Smooth", 0.8f);
    ASSERT_EQ(Frame(*effect, input, output, 4 / 60.0), FF_SUCCESS);
    EXPECT_EQ(effect->GetStabilisedInputPair().warmUp, 1) << "reset to 2, then one run";

    // Motion turned on after frames without the reveal request restarts the reveal warm-up.
    Set(*effect, "Motion_Mode", 1.0f);
    // The second frame since the pause: the stabiliser's counter goes from 1 to 0, while the
    // reveal pair makes its first run and goes from 2 to 1. The two counters are independent.
    ASSERT_EQ(Frame(*effect, input, output, 5 / 60.0), FF_SUCCESS);
    EXPECT_EQ(effect->GetRevealPair().warmUp, 1);
    EXPECT_EQ(effect->GetStabilisedInputPair().warmUp, 0) << "the stabiliser kept running";
    effect->StopGL();
    input.release();
    output.release();
}

}  // namespace
