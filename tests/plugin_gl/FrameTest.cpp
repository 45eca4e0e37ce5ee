// Frames through the real modules: pictures come out right side up from padded inputs, the
// host's GL state survives a frame, programs are shared between instances, and a shader that
// does not compile fails the instantiation cleanly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::ModuleUnderTest;

// A picture whose top half is red and bottom half blue (rows bottom-up), with a green
// column at the left edge, so flips in either direction show.
std::vector<std::uint8_t> orientedPicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Row 0 is the bottom row, so the red half has the higher y: with a height of 1080,
            // rows 540 to 1079 are red and 0 to 539 blue.
            const bool top = y >= height / 2;
            p[0] = top ? 255 : 0;
            // Green is added to the red or blue, so the eight-pixel strip is yellow (255, 255, 0)
            // above and cyan (0, 255, 255) below. Mirroring either way therefore changes the
            // bytes.
            p[1] = x < 8 ? 255 : 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    }
    return pixels;
}

class ModuleFrames : public vyrtest::GlTest {};

TEST_F(ModuleFrames, PassthroughDrawsAPaddedInputRightSideUp) {
    ModuleUnderTest module(VYR_PASSTHROUGH_PATH);
    ASSERT_TRUE(module.Loaded()) << module.error;
    const std::uint32_t width = 1920, height = 1080;
    const std::vector<std::uint8_t> picture = orientedPicture(width, height);
    // The 1080 picture rows sit in a texture 1088 rows high. Drawing the whole texture height
    // instead of 1080/1088 of it would squeeze the picture and bring the 8 padding rows into view.
    headless::InputTexture input(picture, width, height, 1920, 1088);
    headless::HostFramebuffer output(width, height);
    FFInstanceID instance = module.Instantiate(width, height);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(module.RunFrame(instance, input, output, 0.0), FF_SUCCESS);

    const std::vector<std::uint8_t> drawn = output.readRGBA8();
    // Compares every byte, so even one level of rounding or a slight filter blur fails. Both
    // buffers have to run bottom-up for this to hold.
    EXPECT_EQ(drawn, picture) << "the picture is drawn unchanged, without padding and without flips";
    EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
    input.release();
    output.release();
}

// Everything a host may have set that a frame must hand back.
struct HostState {
    GLint drawFramebuffer = 0, readFramebuffer = 0, viewport[4] = {}, program = 0, activeUnit = 0;
    // Entry n is the name of the 2D texture bound on unit n, or 0 for none. Other texture targets
    // are not recorded.
    std::vector<GLint> unitBindings;
    GLfloat clearColour[4] = {};

    // Reading a unit's binding means making that unit active, so the active unit is saved before
    // the loop and put back after it. Without that, taking the snapshot would itself change the
    // state being compared.
    static HostState Read(int units) {
        HostState state;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &state.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &state.readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, state.viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeUnit);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour);
        for (int unit = 0; unit < units; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            GLint binding = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
            state.unitBindings.push_back(binding);
        }
        // The saved value is already the full enum, GL_TEXTURE0 plus the unit, so nothing is added
        // to it here.
        glActiveTexture(static_cast<GLenum>(state.activeUnit));
        return state;
    }
};

// Uses EXPECT throughout, so one run reports every value that differs. The binding lists are
// compared by length too, so both snapshots need the same unit count.
void expectSameState(const HostState& before, const HostState& after) {
    EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
    EXPECT_EQ(after.readFramebuffer, before.readFramebuffer);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.viewport[i], before.viewport[i]) << "viewport " << i;
    EXPECT_EQ(after.program, before.program);
    EXPECT_EQ(after.activeUnit, before.activeUnit);
    EXPECT_EQ(after.unitBindings, before.unitBindings);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.clearColour[i], before.clearColour[i]) << "clear colour " << i;
}

TEST_F(ModuleFrames, HostStateIsHandedBackAfterEveryFrame) {
    ModuleUnderTest module(VYR_MODULE_PATH);
    ASSERT_TRUE(module.Loaded()) << module.error;
    const std::uint32_t width = 160, height = 90;
    headless::InputTexture input(orientedPicture(width, height), width, height, 160, 96);
    headless::HostFramebuffer output(width, height);
    // A framebuffer other than the output, because the draw and read bindings are compared
    // separately: a frame that put one framebuffer back on both would otherwise pass unnoticed.
    headless::HostFramebuffer otherRead(8, 8);
    FFInstanceID instance = module.Instantiate(width, height);
    ASSERT_NE(instance, nullptr);

    // A host program, bound textures on the first sixteen units and an unusual active unit.
    vyrtest::BusyHostState host;
    ASSERT_TRUE(host.Begin(output.fbo(), otherRead.fbo(), width, height));
    // Differs from GL's initial clear colour of all zeros, so a frame that merely reset it to the
    // default would be caught.
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);

    // Several option settings take different routes through a frame.
    struct Setting {
        FFUInt32 index;
        float value;
    };
    // The entries build on each other, since one instance runs them all and nothing is reset in
    // between: parameter 28 stays at 2 from the second entry on, and the last entry has to turn 14
    // off again itself.
    const std::vector<std::vector<Setting>> settings = {
        {},
        {{28, 2.0f}},              // "75%": scaled target and blit
        {{14, 1.0f}},              // motion on: stabiliser with reveal
        {{25, 0.0f}, {14, 0.0f}},  // "Full Frame", motion off: no stabilisation
    };
    for (const auto& setting : settings) {
        for (const Setting& s : setting) ASSERT_EQ(module.SetParameter(instance, s.index, s.value), FF_SUCCESS);
        // Taken anew for each setting, after its parameters are set, so a mismatch belongs to
        // these three frames alone.
        const HostState before = HostState::Read(16);
        for (int frame = 0; frame < 3; ++frame) {
            // Time starts again at 0 for each setting, so from the second setting on the instance
            // sees its clock step back from 2/60 to 0.
            module.SetTime(instance, frame / 60.0);
            EXPECT_EQ(module.ProcessFrame(instance, input, output.fbo()), FF_SUCCESS);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        expectSameState(before, HostState::Read(16));
    }

    host.End();
    EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
    input.release();
    output.release();
    otherRead.release();
}

TEST_F(ModuleFrames, FrameWithoutAnInputFails) {
    ModuleUnderTest module(VYR_MODULE_PATH);
    ASSERT_TRUE(module.Loaded()) << module.error;
    FFInstanceID instance = module.Instantiate(32, 32);
    ASSERT_NE(instance, nullptr);
    // Two ways of having no input: here the count is 0 and there is no array, below the count is 1
    // but the only entry is null. Both must give FF_FAIL, and the instance must still close
    // normally afterwards.
    ProcessOpenGLStruct noInputs{0, nullptr, 0};
    EXPECT_EQ(module.Answer(FF_PROCESS_OPENGL, &noInputs, instance), FF_FAIL);
    FFGLTextureStruct* missing[] = {nullptr};
    ProcessOpenGLStruct nullInput{1, missing, 0};
    EXPECT_EQ(module.Answer(FF_PROCESS_OPENGL, &nullInput, instance), FF_FAIL);
    EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
}

TEST_F(ModuleFrames, InstancesShareProgramsAndLeaveNothingBehind) {
    ModuleUnderTest module(VYR_MODULE_PATH);
    ASSERT_TRUE(module.Loaded()) << module.error;
    headless::InputTexture input(orientedPicture(64, 36), 64, 36);
    headless::HostFramebuffer output(64, 36);
    // Counted once the input and output exist, so their objects are part of the baseline. For the
    // same reason the final count comes before they are released.
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();

    FFInstanceID first = module.Instantiate(64, 36);
    ASSERT_NE(first, nullptr);
    const int programsWithOne = vyrtest::CountGlObjects().programs;
    FFInstanceID second = module.Instantiate(64, 36);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(vyrtest::CountGlObjects().programs, programsWithOne) << "the second instance links nothing new";

    EXPECT_EQ(module.RunFrame(first, input, output, 0.0), FF_SUCCESS);
    EXPECT_EQ(module.Deinstantiate(first), FF_SUCCESS);
    EXPECT_EQ(vyrtest::CountGlObjects().programs, programsWithOne) << "programs stay while a user is left";
    output.clear(0, 0, 0, 0);
    // The second instance draws after the first is gone, which fails if closing the first deleted
    // programs that both use.
    EXPECT_EQ(module.RunFrame(second, input, output, 0.0), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(module.Deinstantiate(second), FF_SUCCESS);

    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "every GL object of both instances is gone";
    input.release();
    output.release();
}

TEST_F(ModuleFrames, ShaderThatDoesNotCompileFailsInstantiationCleanly) {
  for (const char* path : {VYR_BROKEN_MODULE_PATH, VYR_BROKEN_MAIN_MODULE_PATH}) {
    SCOPED_TRACE(path);
    ModuleUnderTest module(path);
    ASSERT_TRUE(module.Loaded()) << module.error;
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    ::testing::internal::CaptureStdout();
    const FFInstanceID instance = module.Instantiate(64, 64);
    // The capture ends before anything is checked, because gtest prints its own failures to stdout
    // and they would otherwise land in the captured text.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(instance, nullptr);
    // Searching backwards from position 0 can only match at the very start, so the result is 0 for
    // this prefix and npos for anything else. The next check starts at 1 to pass over that match
    // and find a repeat.
    EXPECT_EQ(printed.rfind("Fragment Shader error: ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("Fragment Shader error: ", 1), std::string::npos) << "one diagnostic text";
    EXPECT_EQ(printed.find("Vertex Shader error: "), std::string::npos);
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "nothing left behind";
    ::testing::internal::CaptureStdout();
    // Had the first try left a broken program registered for sharing, this one could pick it up
    // and succeed, or fail without printing the diagnostic.
    EXPECT_EQ(module.Instantiate(64, 64), nullptr) << "and the next try fails the same way";
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Fragment Shader error: ", 0), 0u);
  }
}

}  // namespace
