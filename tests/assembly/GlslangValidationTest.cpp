// The reference GLSL front end accepts the assembled main program as GLSL 410, beyond what the
// local driver's compiler lets through.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "effects/Qelt_Tessivaline.h"
#include "framework/FXBase.h"

namespace {

// Runs glslangValidator on `fragmentText` as a fragment shader; answers the validator's output
// when it rejects the text, empty when it accepts it.
::testing::AssertionResult ValidatesAsFragmentShader(const std::string& fragmentText, const std::string& tag) {
    const std::string path = ::testing::TempDir() + "vyr_assembly_" + tag + ".frag";
    std::ofstream(path) << fragmentText;
    const std::string command = std::string("\"") + VYR_GLSLANG_VALIDATOR + "\" \"" + path + "\" 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "cannot run " << command;
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    std::remove(path.c_str());
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "glslangValidator rejected the program:\n" << output;
}

class GlslangValidation : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VYR_GLSLANG_VALIDATOR).find("NOTFOUND") != std::string::npos ||
            std::string(VYR_GLSLANG_VALIDATOR).empty())
            GTEST_SKIP() << "glslangValidator not installed (Debian package glslang-tools)";
    }
};

TEST_F(GlslangValidation, PluginMainProgramIsValidGlsl410) {
    Qelt_Tessivaline effect;
    const std::string program = effect.BuildFragmentProgramText();
    ASSERT_NE(program.find("#version 410 core"), std::string::npos);
    EXPECT_TRUE(ValidatesAsFragmentShader(program, "plugin"));
}

class StagesOffEffect : public FXBase {
public:
    StagesOffEffect() {
        AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.0f, 1.0f}));
        SetupFramework("void main() { fragColor = vec4(bodyVel(i_uv), 0.0, 1.0); }", false, 0, 0);
    }
};

TEST_F(GlslangValidation, ProgramWithEveryStageCompiledOutIsValidGlsl410) {
    StagesOffEffect effect;
    EXPECT_TRUE(ValidatesAsFragmentShader(effect.BuildFragmentProgramText(), "stages_off"));
}

}  // namespace
