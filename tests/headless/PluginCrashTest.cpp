// A plug-in that crashes while ffglhost calls it: one line on standard error naming the
// plug-in's file, the FFGL function and the frame, exit status 3, and no file left behind
// (neither the output nor its temporary). `info` prints what it learned without an instance
// before the line. The fixture crashes where HEADLESS_CRASH_IN says.
#include "RenderToolSupport.h"

using namespace headless_tests;

namespace {

constexpr int kPluginCrashExitCode = 3;

struct CrashCase {
    const char* name;
    const char* command;    // "info" or "render"
    const char* crashIn;    // HEADLESS_CRASH_IN
    const char* crashLine;  // all of standard error (its final newline dropped by the runner)
    std::vector<std::string> printed;  // text standard output must have
};

class PluginCrashTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        std::string error;
        ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(32, 18), error)) << error;
    }

    ScratchFolder folder_;
};

TEST_P(PluginCrashTest, EndsWithOneLineAndNoFileLeft) {
    const CrashCase& crash = GetParam();
    std::vector<std::string> arguments = {"--gl", "egl", crash.command, crashingPluginPath()};
    if (std::string(crash.command) == "render")
        for (const char* argument : {"-i", "in.png", "-o", "out.png", "-n", "3"})
            arguments.push_back(argument == std::string("in.png") || argument == std::string("out.png")
                                    ? folder_.file(argument)
                                    : argument);
    const ToolRun run = runFfglhost(arguments, {{"HEADLESS_CRASH_IN", crash.crashIn}});
    EXPECT_EQ(run.exitCode, kPluginCrashExitCode) << run.all();
    EXPECT_EQ(run.errors, crash.crashLine);
    for (const auto& text : crash.printed)
        EXPECT_NE(run.output.find(text), std::string::npos) << "\"" << text << "\" missing from:\n" << run.output;
    EXPECT_EQ(filesIn(folder_.path()), std::vector<std::string>{"in.png"});
}

TEST_F(PluginCrashTest, WithoutACrashTheFixtureRendersAndDescribesItself) {
    const ToolRun info = runFfglhost({"--gl", "egl", "info", crashingPluginPath()});
    EXPECT_EQ(info.exitCode, 0) << info.all();
    const ToolRun render = runFfglhost(
        {"--gl", "egl", "render", crashingPluginPath(), "-i", folder_.file("in.png"), "-o", folder_.file("out.png"), "-n", "3"});
    EXPECT_EQ(render.exitCode, 0) << render.all();
    EXPECT_TRUE(std::filesystem::exists(folder_.file("out_0002.png")));
}

const CrashCase kCrashes[] = {
    {"RenderWhileInstantiating", "render", "instantiate",
     "ffglhost: plug-in headless_crashing_plugin.so crashed (SIGSEGV) in function 18 (FF_INSTANTIATE_GL) before the "
     "first frame; try the other backend: --gl glx",
     {}},
    {"RenderWhileProcessingTheSecondFrame", "render", "frame",
     "ffglhost: plug-in headless_crashing_plugin.so crashed (SIGSEGV) in function 17 (FF_PROCESS_OPENGL) at frame 1; "
     "try the other backend: --gl glx",
     {}},
    {"RenderAbortingWhileInstantiating", "render", "abort",
     "ffglhost: plug-in headless_crashing_plugin.so crashed (SIGABRT) in function 18 (FF_INSTANTIATE_GL) before the "
     "first frame; try the other backend: --gl glx",
     {}},
    {"InfoWhileInstantiating", "info", "instantiate",
     "ffglhost: plug-in headless_crashing_plugin.so crashed (SIGSEGV) in function 18 (FF_INSTANTIATE_GL) before the "
     "first frame; try the other backend: --gl glx",
     {"Plug-in      Crash Test", "ID           HCRS", "Parameters (1)", "Amount"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PluginCrashTest, ::testing::ValuesIn(kCrashes),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

}  // namespace
