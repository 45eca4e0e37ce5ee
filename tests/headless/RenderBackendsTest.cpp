// The same pictures rendered on both GL backends: EGL (surfaceless) and GLX on an Xvfb
// server the test starts itself. Also a plug-in built on GLX-flavoured GLEW, which runs on
// EGL thanks to ffglhost's GLX stand-in, and fails there without it, with a hint to use GLX;
// and one built like the SDK's quick-start effects, on the shared libGLEW.so that ffglhost
// initialises for it, which crashes (reported, with a GLEW hint) when ffglhost does not.
#include "RenderToolSupport.h"

using namespace headless_tests;

namespace {

// Renders with the ffglhost program on a chosen backend and loads the result for comparison. The
// suite shares one Xvfb server, while the scratch folder and the render count are new for each
// test. The server may fail to start, so tests check running() before they use GLX.
class RenderBackendsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xvfb_ = new XvfbServer(); }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }

    void SetUp() override {
        std::string reason;
        // This context only shows whether the machine can provide one. It is dropped at once,
        // since the rendering happens in ffglhost's own process.
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        headless::Image image;
        image.width = 160;
        image.height = 90;
        image.rgba = gradientPicture(160, 90);
        // i / 4 is the pixel's number and the remainder by 160 its column, so columns 0 to 99 are
        // opaque and 100 to 159 transparent. At i = 16400 the pixel is 4100, column 100, hence
        // alpha 0.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4)
            image.rgba[i + 3] = std::uint8_t(i / 4 % 160 < 100 ? 255 : 0);  // a matte for the effect to key
        std::string error;
        ASSERT_TRUE(headless::savePng(folder_.file("in.png"), image, error)) << error;
    }

    std::map<std::string, std::string> onXvfb() const { return {{"DISPLAY", xvfb_->display()}}; }

    // Renders three frames and returns the last. Failures are recorded without stopping the test,
    // and the image can then be empty; callers check for that before comparing, because two empty
    // images would count as equal.
    headless::Image renderOn(const std::string& backend, const std::string& plugin, const std::vector<std::string>& extra,
                             std::map<std::string, std::string> environment = {}) {
        // The count keeps names apart when a test renders more than once on a backend, so an
        // earlier picture cannot be taken for the new one.
        const std::string output = folder_.file(backend + "_" + std::to_string(++renders_) + ".png");
        std::vector<std::string> arguments = {"--gl", backend, "render", plugin, "-i", folder_.file("in.png"), "-o", output,
                                              "-n", "3", "--pad"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ToolRun run = runFfglhost(arguments, environment);
        EXPECT_EQ(run.exitCode, 0) << run.all();
        headless::Image rendered;
        std::string error;
        EXPECT_TRUE(headless::loadImage(outputPathOfLastFrame(output), rendered, error)) << error;
        return rendered;
    }

    static std::string outputPathOfLastFrame(const std::string& output) {
        // With several frames each file gets a four-digit number counted from 0, so three frames
        // end at 2: egl_1.png becomes egl_1_0002.png. The 4 characters cut off are ".png".
        return output.substr(0, output.size() - 4) + "_0002.png";
    }

    static XvfbServer* xvfb_;
    ScratchFolder folder_;
    int renders_ = 0;
};

XvfbServer* RenderBackendsTest::xvfb_ = nullptr;

TEST_F(RenderBackendsTest, PassThroughRendersTheSameOnEglAndGlx) {
    if (!xvfb_->running()) GTEST_SKIP() << xvfb_->problem();
    const headless::Image egl = renderOn("egl", passthroughPluginPath(), {});
    const headless::Image glx = renderOn("glx", passthroughPluginPath(), {}, onXvfb());
    ASSERT_FALSE(egl.rgba.empty());
    EXPECT_EQ(egl.rgba, glx.rgba);
}

TEST_F(RenderBackendsTest, OurEffectRendersTheSameOnEglAndGlx) {
    if (!xvfb_->running()) GTEST_SKIP() << xvfb_->problem();
    // One run with the effect's defaults and one with two options changed by label.
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{}, std::vector<std::string>{"--set", "Background=White", "--set", "Render Scale=75%"}}) {
        const headless::Image egl = renderOn("egl", tessivalinePluginPath(), settings);
        const headless::Image glx = renderOn("glx", tessivalinePluginPath(), settings, onXvfb());
        ASSERT_FALSE(egl.rgba.empty());
        const PixelDifference difference = compareChannels(egl.rgba, glx.rgba);
        // The backends may round differently in the effect's shading, so a channel may differ by
        // one step of 255; the pass-through above has to match exactly.
        EXPECT_LE(difference.largest, 1) << "mean " << difference.mean;
    }
}

TEST_F(RenderBackendsTest, GlewPluginRunsOnBothBackends) {
    const headless::Image egl = renderOn("egl", glewPluginPath(), {});
    ASSERT_FALSE(egl.rgba.empty());
    // Checked only after the EGL render, so that half is tested even where Xvfb cannot run.
    if (!xvfb_->running()) GTEST_SKIP() << xvfb_->problem();
    const headless::Image glx = renderOn("glx", glewPluginPath(), {}, onXvfb());
    EXPECT_EQ(egl.rgba, glx.rgba);
}

TEST_F(RenderBackendsTest, WithoutTheStandInAGlewPluginFailsOnEglAndTheErrorSuggestsGlx) {
    const ToolRun run = runFfglhost({"--gl", "egl", "render", glewPluginPath(), "-i", folder_.file("in.png"), "-o",
                                     folder_.file("never.png")},
                                    {{"FFGLHOST_NO_GLX_STAND_IN", "1"}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("glewInit failed"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("try --gl glx"), std::string::npos) << run.errors;
    // A failed run must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("never.png")));
}

TEST_F(RenderBackendsTest, SharedGlewPluginDescribesItselfAndPassesItsInputThroughOnBothBackends) {
    const headless::Image input = [] {
        headless::Image image;
        image.width = 96;
        image.height = 54;
        image.rgba = gradientPicture(96, 54);  // opaque: what is stored is exactly what was drawn
        return image;
    }();
    std::string error;
    ASSERT_TRUE(headless::savePng(folder_.file("opaque.png"), input, error)) << error;
    // EGL is in the list from the start, and GLX joins it only when the server is running.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> backends = {{"egl", {}}};
    if (xvfb_->running()) backends.push_back({"glx", onXvfb()});
    for (const auto& [backend, environment] : backends) {
        SCOPED_TRACE(backend);
        const ToolRun info = runFfglhost({"--gl", backend, "info", sharedGlewPluginPath()}, environment);
        EXPECT_EQ(info.exitCode, 0) << info.all();
        EXPECT_NE(info.output.find("Shared GLEW"), std::string::npos) << info.all();
        // Standard error must be empty, so a mere warning fails the test too.
        EXPECT_EQ(info.errors, "");
        const std::string output = folder_.file("shared_" + backend + ".png");
        const ToolRun render = runFfglhost(
            {"--gl", backend, "render", sharedGlewPluginPath(), "-i", folder_.file("opaque.png"), "-o", output, "--pad"},
            environment);
        EXPECT_EQ(render.exitCode, 0) << render.all();
        headless::Image rendered;
        // Without -n a single frame is written under the very name given, with no number added.
        ASSERT_TRUE(headless::loadImage(output, rendered, error)) << error;
        EXPECT_EQ(rendered.rgba, input.rgba);
    }
    // Skipping comes last: the EGL checks above have already run, and the test is still marked as
    // not having covered GLX.
    if (!xvfb_->running()) GTEST_SKIP() << "GLX not checked: " << xvfb_->problem();
}

TEST_F(RenderBackendsTest, SharedGlewLeftUninitialisedCrashesThePluginAndTheLineSaysSo) {
    // SetUp has already put in.png here, so the folder is listed before the run; an equal list
    // afterwards means that the crash left neither an output nor a temporary file.
    const std::vector<std::string> before = filesIn(folder_.path());
    const ToolRun run = runFfglhost({"--gl", "egl", "render", sharedGlewPluginPath(), "-i", folder_.file("in.png"), "-o",
                                     folder_.file("never.png")},
                                    {{"FFGLHOST_NO_SHARED_GLEW_INIT", "1"}});
    EXPECT_EQ(run.exitCode, 3) << run.all();
    // rfind from position 0 ties the match to the start of the output, while whatever follows
    // "GLEW not initialised" is left open.
    EXPECT_EQ(run.errors.rfind("ffglhost: plug-in headless_shared_glew_plugin.so crashed (SIGSEGV) in function 18 "
                               "(FF_INSTANTIATE_GL) before the first frame; GLEW not initialised",
                               0),
              0u)
        << run.errors;
    EXPECT_EQ(filesIn(folder_.path()), before);
}

TEST_F(RenderBackendsTest, GlxWithoutADisplaySaysHowToGetOne) {
    // Replaces the session's own DISPLAY with a number where no server is expected, so the test
    // goes the same way on a desktop as on a machine without one.
    const ToolRun run = runFfglhost(
        {"--gl", "glx", "render", passthroughPluginPath(), "-i", folder_.file("in.png"), "-o", folder_.file("never.png")},
        {{"DISPLAY", ":9999"}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Xvfb"), std::string::npos) << run.errors;
}

}  // namespace
