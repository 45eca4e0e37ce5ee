// ffglhost run as a program, the way people and scripts use it.
#include "HeadlessTestSupport.h"

#include "headless/ImageIO.h"

#include <sys/wait.h>

#include <cstdio>

using namespace headless_tests;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

std::string quoted(const std::string& argument) {
    std::string result = "'";
    for (char c : argument) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

RunResult runTool(const std::vector<std::string>& arguments) {
    std::string command = quoted(ffglhostPath());
    for (const auto& argument : arguments) command += " " + quoted(argument);
    command += " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, read);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool eglAvailable(std::string& reason) {
    return headless::GlContext::createEgl(reason) != nullptr;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!eglAvailable(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        picture_.width = 24;
        picture_.height = 10;
        picture_.rgba = gradientPicture(24, 10);
        std::string error;
        ASSERT_TRUE(headless::savePng(input(), picture_, error)) << error;
    }

    std::string input() const { return folder_.file("input.png"); }

    ScratchFolder folder_;
    headless::Image picture_;
};

}  // namespace

TEST_F(CommandLineTest, InfoPrintsIdentityAndParameterTable) {
    const RunResult result = runTool({"info", testPluginPath()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* expected : {"Headless Test", "HTST", "effect", "2.1", "Version      1.2", "Red Level", "Colour",
                                 "Clear (0), Copy (1), Whole Texture (2)", "integer", "1 .. 10", "hidden", "\"hello\""})
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << " missing from:\n" << result.output;
}

TEST_F(CommandLineTest, RenderCopiesTheInputPicture) {
    const std::string output = folder_.file("copy.png");
    const RunResult result =
        runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--set", "Mode=Copy"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    headless::Image rendered;
    std::string error;
    ASSERT_TRUE(headless::loadImage(output, rendered, error)) << error;
    EXPECT_EQ(rendered.width, 24u);
    EXPECT_EQ(rendered.height, 10u);
    EXPECT_EQ(rendered.rgba, picture_.rgba);
}

TEST_F(CommandLineTest, RenderSeveralPaddedFramesWithSettingsByDisplayName) {
    const RunResult result = runTool({"render", testPluginPath(), "--input", input(), "--output",
                                      folder_.file("frame_%02d.png"), "--frames", "3", "--pad", "--size", "6x4",
                                      "--set", "Red Level=1", "--set", "Mode=Clear", "--fps", "30", "--bpm", "90"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const char* name : {"frame_00.png", "frame_01.png", "frame_02.png"}) {
        headless::Image frame;
        std::string error;
        ASSERT_TRUE(headless::loadImage(folder_.file(name), frame, error)) << error;
        EXPECT_EQ(frame.width, 6u);
        EXPECT_EQ(frame.height, 4u);
        EXPECT_EQ(frame.rgba[0], 255);
        EXPECT_EQ(frame.rgba[1], 128);
        EXPECT_EQ(frame.rgba[2], 0);
    }
}

TEST_F(CommandLineTest, UnknownParameterStopsBeforeAnyFrame) {
    const std::string output = folder_.file("never.png");
    const RunResult result =
        runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--set", "Sharpness=2"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("unknown parameter \"Sharpness\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"Red\" (shown as \"Red Level\")"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(CommandLineTest, UnknownOptionLabelListsTheLabels) {
    const std::string output = folder_.file("never.png");
    const RunResult result =
        runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--set", "Mode=Blur"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("Clear (0), Copy (1), Whole Texture (2)"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(CommandLineTest, BadInputsAreErrors) {
    const std::string output = folder_.file("never.png");
    RunResult result = runTool({"render", testPluginPath(), "--input", folder_.file("absent.png"), "--output", output});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("absent.png"), std::string::npos) << result.output;

    result = runTool({"render", noEntryPluginPath(), "--input", input(), "--output", output});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("no plugMain"), std::string::npos) << result.output;

    result = runTool({"render", testPluginPath(), "--output", output});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("needs 1 input"), std::string::npos) << result.output;

    result = runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--size", "13x4"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("refused to instantiate"), std::string::npos) << result.output;

    result = runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--size", "big"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("WIDTHxHEIGHT"), std::string::npos) << result.output;

    result = runTool({"info", "/no/such/plugin.so"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("/no/such/plugin.so"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}
