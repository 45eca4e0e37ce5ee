// The assembled main program compiles and links with the plug-in's vertex shader, for the
// plug-in itself and for the feature combinations other effects would get.
#include "ProbeProgram.h"
#include "effects/Qelt_Tessivaline.h"
#include "ffglqs/Effect.h"

namespace vyrtest {
namespace {

class AssembledProgram : public GlTest {};

TEST_F(AssembledProgram, PluginMainProgramCompiles) {
    Qelt_Tessivaline effect;
    ffglex::ShaderProgram program;
    EXPECT_TRUE(Compile(program, ffglqs::Effect::kVertexShader, effect.BuildFragmentProgramText()));
    program.Release();
}

class MotionSensEffect : public FXBase {
public:
    MotionSensEffect() {
        AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.0f, 1.0f}));
        SetupFramework("void main() { fragColor = srcPM(i_uv / maxUV) * bodyVel(vec2(0.5)).x; }", false, 0, 2);
    }
};

// Every stage switched off: no Studio_3D, Motion_Mode or Motion uniform exists, and the effect
// handles inertia itself; the wrapper must not refer to any of them.
TEST_F(AssembledProgram, CompilesWithEveryStageCompiledOut) {
    MotionSensEffect effect;
    ASSERT_NE(effect.GetMainFragmentCode().find("#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n"
                                                "#define FX_MOTION_REVEAL 0\n"),
              std::string::npos);
    ffglex::ShaderProgram program;
    EXPECT_TRUE(Compile(program, ffglqs::Effect::kVertexShader, effect.BuildFragmentProgramText()));
    program.Release();
}

TEST_F(AssembledProgram, EntryPointHiddenInACommentFailsToCompile) {
    SourceEffect effect("// void main() comes next\nvoid main() { fragColor = vec4(1.0); }");
    ffglex::ShaderProgram program;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program.Compile(ffglqs::Effect::kVertexShader, "", effect.BuildFragmentProgramText()));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Fragment Shader error: "), std::string::npos);
    program.Release();
}

}  // namespace
}  // namespace vyrtest
