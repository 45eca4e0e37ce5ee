// ffglhost preview as a program, in a window on an Xvfb server of the test's own, driven by
// --script: the panel lists the plug-in's parameters with the control each type gets (colour
// groups as one colour control whose picked colour reaches every component), stepped frames
// equal ffglhost render's frames of the command the preview prints, failures show in the
// window, pictures never overwrite, recordings hold their frames, crashes are reported as
// render reports them.
#include "RenderToolSupport.h"

#include "headless/core/ParameterTable.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace headless_tests;

class PreviewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xvfb_ = new XvfbServer("1280x1024x24"); }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        if (!xvfb_->running()) GTEST_SKIP() << xvfb_->problem();
    }

    // Runs the preview with the script's lines and the plug-in's clock following host time.
    ToolRun preview(const std::vector<std::string>& arguments, const std::string& script,
                    std::map<std::string, std::string> environment = {}) {
        const std::string scriptPath = folder_.file("script" + std::to_string(++scripts_) + ".txt");
        std::ofstream(scriptPath) << script;
        std::vector<std::string> command = {"preview"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.insert(command.end(), {"--script", scriptPath});
        environment["DISPLAY"] = xvfb_->display();
        environment.emplace("FX_DEMO_CLOCK", "1");
        return runWithDeadline(command, environment);
    }

    // As runFfglhost, but a window that does not close within the deadline is ended, so that a
    // hung preview fails its test and leaves nothing running.
    static ToolRun runWithDeadline(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment) {
        std::vector<std::string> command = {ffglhostPath()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
        options.environment = environment;
        ToolRun run;
        auto child = ffglhost::ChildProcess::start(command, options, run.errors);
        if (!child) return run;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool killed = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(90), [&] { return done; })) {
                killed = true;
                child->kill();
            }
        });
        run.output = child->readAll();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_one();
        watchdog.join();
        run.exitCode = child->wait();
        run.errors = child->errorOutput();
        if (killed) run.errors += "\n(the preview was still running after 90 s and was ended)";
        return run;
    }

    // A synthetic clip of ten numbered pictures, small enough to render quickly.
    std::string makeClip() {
        const std::string clip = folder_.file("clip_%04d.png");
        const ToolRun run = runFfglhost({"synth", "-q", "-o", clip, "-s", "192x108", "-n", "10"});
        EXPECT_EQ(run.exitCode, 0) << run.all();
        return clip;
    }

    static headless::Image load(const std::string& path) {
        headless::Image image;
        std::string error;
        EXPECT_TRUE(headless::loadImage(path, image, error)) << error;
        return image;
    }

    // The line of standard output that runs ffglhost render.
    static std::string printedCommand(const ToolRun& run) {
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" render ") != std::string::npos) return line;
        return "";
    }

    static XvfbServer* xvfb_;
    ScratchFolder folder_;
    int scripts_ = 0;
};

XvfbServer* PreviewWindowTest::xvfb_ = nullptr;

// The kind of control each parameter type gets (colour components here as they stand alone:
// the plug-in this is used with has no colour groups).
std::string controlKind(const headless::ParameterDescription& parameter) {
    switch (parameter.type) {
        case FF_TYPE_BOOLEAN: return "checkbox";
        case FF_TYPE_EVENT: return "button";
        case FF_TYPE_OPTION: return "combo";
        case FF_TYPE_TEXT: return "text";
        case FF_TYPE_FILE: return "file";
        case FF_TYPE_BUFFER: return "buffer";
        case FF_TYPE_STANDARD:
        case FF_TYPE_INTEGER: return "slider";
        default: return headless::parameterTypeName(parameter.type) + " slider";
    }
}

// The lines of standard output that start with `prefix`, without it.
std::vector<std::string> linesStartingWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

TEST_F(PreviewWindowTest, ThePanelListsEveryParameterAsItsControl) {
    // The table as the plug-in gives it to a host, display names included.
    std::string error;
    auto library = headless::PluginLibrary::open(tessivalinePluginPath(), error);
    ASSERT_TRUE(library) << error;
    auto context = headless::GlContext::createDefault(error);
    ASSERT_TRUE(context && context->makeCurrent()) << error;
    headless::ParameterTable table(library->describeParameters());
    {
        auto instance = headless::PluginInstance::create(*library, 64, 64, error);
        ASSERT_TRUE(instance) << error;
        table.fillDisplayNames(*instance);
        instance->release();
    }
    ASSERT_GT(table.size(), 10u);

    const std::string artefact = std::string(PREVIEW_ARTEFACTS) + "/preview-window.png";
    std::filesystem::create_directories(PREVIEW_ARTEFACTS);
    std::filesystem::remove(artefact);
    const ToolRun run = preview({tessivalinePluginPath(), "--screenshot", artefact},
                                "step 12\nview side\nprint-panel\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();

    std::vector<std::string> panel;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("panel: ", 0) == 0) panel.push_back(line.substr(7));
    std::size_t visible = 0;
    for (const auto& parameter : table.parameters()) {
        if (!parameter.visible) continue;
        ++visible;
        const std::string label = parameter.displayName.empty() ? parameter.name : parameter.displayName;
        const std::string expected = controlKind(parameter) + " " + label;
        const bool listed = std::any_of(panel.begin(), panel.end(), [&](const std::string& control) {
            return control == expected || control.rfind(expected + " ", 0) == 0;
        });
        EXPECT_TRUE(listed) << expected << " is not on the panel:\n" << run.output;
    }
    EXPECT_EQ(panel.size(), visible) << run.output;

    // The window as it looked, kept for the README (not compared).
    const headless::Image window = load(artefact);
    EXPECT_GE(window.width, 900u);
    EXPECT_GE(window.height, 500u);
}

// The fixture with a parameter of every type: the control each type gets, then its two
// colour controls given a colour as their pickers give it, each component read back from the
// plug-in itself (function 9), and the tint seen in the frame and in the printed command.
TEST_F(PreviewWindowTest, EachParameterTypeHasItsControlAndAPickedColourSetsEveryComponent) {
    const std::string clip = makeClip();
    const std::string saved = folder_.file("tint.png");
    const ToolRun run = preview({allTypesPluginPath(), "-i", clip},
                                "step\nprint-panel\n"
                                "pick-colour Tint Red=0.2,0.4,0.6,0.8\n"
                                "pick-colour Glow Saturation=0.1,0.3,0.7,0.9\n"
                                "print-values\nprint-panel\nsave " + saved + "\ncopy-command\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();

    const struct {
        const char* covers;
        std::string before;  // as the plug-in starts
        std::string after;   // once both colours are picked
    } controls[] = {
        {"red, green, blue, alpha: one colour",
         "colour RGBA Tint = 1, 0.5, 0.25, 1 (Tint Red, Tint Green, Tint Blue, Tint Alpha)",
         "colour RGBA Tint = 0.2, 0.4, 0.6, 0.8 (Tint Red, Tint Green, Tint Blue, Tint Alpha)"},
        {"hue, saturation, brightness, alpha: one colour",
         "colour HSBA Glow = 0.6, 0.5, 0.8, 1 (Glow Hue, Glow Saturation, Glow Brightness, Glow Alpha)",
         "colour HSBA Glow = 0.1, 0.3, 0.7, 0.9 (Glow Hue, Glow Saturation, Glow Brightness, Glow Alpha)"},
        {"boolean", "checkbox Fill With Tint = on", ""},
        {"event", "button Flash", ""},
        {"x position", "x position slider Centre X [0, 1] = 0.5", ""},
        {"y position", "y position slider Centre Y [0, 1] = 0.5", ""},
        {"standard", "slider Amount [0, 1] = 0.5", ""},
        {"option", "combo Shape = Circle (3 options)", ""},
        {"buffer", "buffer Audio Levels (not editable)", ""},
        {"integer", "slider Steps [1, 8] = 4", ""},
        {"file", "file Picture = \"picture.png\"", ""},
        {"text", "text Caption = \"hello\"", ""},
        {"a hue on its own", "hue slider Shift Hue [0, 1] = 0.25", ""},
    };
    const std::vector<std::string> panel = linesStartingWith(run.output, "panel: ");
    ASSERT_EQ(panel.size(), 2 * std::size(controls)) << run.output;
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const auto& control = controls[i];
        EXPECT_EQ(panel[i], control.before) << control.covers;
        EXPECT_EQ(panel[std::size(controls) + i], control.after.empty() ? control.before : control.after)
            << control.covers;
    }

    // Every component as the plug-in holds it, RGB(A) and HSB(A) alike; nothing else moved.
    const struct {
        const char* parameter;
        float value;
    } components[] = {
        {"Tint Red", 0.2f}, {"Tint Green", 0.4f},      {"Tint Blue", 0.6f},       {"Tint Alpha", 0.8f},
        {"Glow Hue", 0.1f}, {"Glow Saturation", 0.3f}, {"Glow Brightness", 0.7f}, {"Glow Alpha", 0.9f},
        {"Shift Hue", 0.25f}, {"Amount", 0.5f},
    };
    std::map<std::string, std::string> values;
    for (const auto& line : linesStartingWith(run.output, "value: ")) {
        const auto equals = line.find(" = ");
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 3);
    }
    for (const auto& component : components) {
        ASSERT_TRUE(values.count(component.parameter)) << component.parameter << " not printed:\n" << run.output;
        EXPECT_FLOAT_EQ(std::strtof(values[component.parameter].c_str(), nullptr), component.value)
            << component.parameter;
    }
    EXPECT_EQ(values["Caption"], "\"hello\"");
    EXPECT_EQ(values["Audio Levels"], "(buffer)");

    // The frame is the tint over nothing: (0.2, 0.4, 0.6) at alpha 0.8, premultiplied in the
    // plug-in's 8-bit target and divided out again for the file (2 levels of rounding).
    const headless::Image frame = load(saved);
    ASSERT_FALSE(frame.rgba.empty());
    const int expected[4] = {51, 102, 153, 204};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(frame.rgba[std::size_t(c)], expected[c], 2) << "channel " << c;

    // Each component is a setting of its own in the render command.
    const std::string command = printedCommand(run);
    for (const char* setting : {"'Tint Red=1:0,0.2:1'", "'Tint Alpha=1:0,0.8:1'", "'Glow Hue=0.6:0,0.1:1'",
                                "'Glow Alpha=1:0,0.9:1'"})
        EXPECT_NE(command.find(setting), std::string::npos) << setting << " not in " << command;
}

TEST_F(PreviewWindowTest, PickingAColourNamesItsMistakes) {
    const std::string clip = makeClip();
    const struct {
        std::string script;
        std::string message;
    } cases[] = {
        {"pick-colour Amount=0.1,0.2,0.3\nquit\n",
         ":1: \"Amount\" is not a component of a colour control of All Types"},
        {"pick-colour Shift Hue=0.1,0.2,0.3\nquit\n", ":1: \"Shift Hue\" is not a component of a colour control"},
        {"pick-colour Tint Blue=0.1,0.2,0.3\nquit\n",
         ":1: the colour control of \"Tint Blue\" is RGBA: it takes 4 numbers, not 3"},
        {"pick-colour Tinted=0.1,0.2,0.3\nquit\n", ":1: unknown parameter \"Tinted\""},
    };
    for (const auto& c : cases) {
        const ToolRun run = preview({allTypesPluginPath(), "-i", clip}, c.script);
        EXPECT_EQ(run.exitCode, 1) << run.all();
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.message << " not in:\n" << run.errors;
    }
}

TEST_F(PreviewWindowTest, SteppedFramesEqualTheRenderOfThePrintedCommand) {
    const std::string clip = makeClip();
    const std::string saved = folder_.file("stepped.png");
    const ToolRun run = preview({tessivalinePluginPath(), "-i", clip},
                                "set Skeleton=1\nset Background=White\nstep 5\nsave " + saved + "\ncopy-command\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    EXPECT_EQ(printedCommand(run), std::string(ffglhostPath()) + " render " + tessivalinePluginPath() + " -i " + clip +
                                       " --set Skeleton=1 --set Background=White -n 6 -o clip-preview.mp4");

    const std::string frames = folder_.file("render_%04d.png");
    const ToolRun render = runFfglhost({"render", tessivalinePluginPath(), "-i", clip, "--set", "Skeleton=1", "--set",
                                        "Background=White", "-n", "6", "-o", frames, "-q"});
    ASSERT_EQ(render.exitCode, 0) << render.all();
    const headless::Image stepped = load(saved);
    const headless::Image rendered = load(folder_.file("render_0005.png"));
    ASSERT_EQ(stepped.width, 192u);
    EXPECT_LE(compareChannels(stepped.rgba, rendered.rgba).largest, 1);
    // The frame before differs: the comparison can tell frames apart.
    EXPECT_GT(compareChannels(stepped.rgba, load(folder_.file("render_0004.png")).rgba).largest, 8);
}

// A chain of the fixture twice: each plug-in's controls under its own heading, settings
// addressed to one of them, and the printed command rendering what the window showed.
TEST_F(PreviewWindowTest, AChainShowsEachPluginsControlsAndPrintsItsCommand) {
    const std::string clip = makeClip();
    const std::string saved = folder_.file("chain.png");
    const ToolRun run = preview({testPluginPath(), testPluginPath(), "-i", clip},
                                "set 1:Mode=Clear\nset 1:Red=0.7\nset 2:Mode=Copy\nstep 2\nsave " + saved +
                                    "\nprint-panel\ncopy-command\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    std::vector<std::string> panel;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("panel: ", 0) == 0) panel.push_back(line.substr(7));
    const auto at = [&](const std::string& text) {
        return std::find(panel.begin(), panel.end(), text) - panel.begin();
    };
    const auto first = at("plug-in 1 Headless Test"), second = at("plug-in 2 Headless Test");
    ASSERT_LT(second, std::ptrdiff_t(panel.size())) << run.output;
    EXPECT_LT(first, second);
    // Each heading is followed by its own plug-in's controls, the values set in it shown there.
    EXPECT_EQ(std::count_if(panel.begin(), panel.end(),
                            [](const std::string& line) { return line.rfind("slider Red Level", 0) == 0; }),
              2);
    const auto red = std::find_if(panel.begin() + first, panel.end(),
                                  [](const std::string& line) { return line.rfind("slider Red Level", 0) == 0; });
    ASSERT_LT(red - panel.begin(), second) << run.output;
    EXPECT_NE(red->find("= 0.7"), std::string::npos) << *red;
    EXPECT_EQ(printedCommand(run), std::string(ffglhostPath()) + " render " + testPluginPath() + " " +
                                       testPluginPath() + " -i " + clip +
                                       " --set 1:Red=0.7 --set 2:Mode=Copy -n 3 -o clip-preview.mp4");
    // (Clear is the first's default: the command leaves it out.)
    const ToolRun render = runFfglhost({"render", testPluginPath(), testPluginPath(), "-i", clip, "--set", "1:Red=0.7",
                                        "--set", "2:Mode=Copy", "-n", "3", "-o",
                                        folder_.file("render_%04d.png"), "-q"});
    ASSERT_EQ(render.exitCode, 0) << render.all();
    EXPECT_EQ(compareChannels(load(saved).rgba, load(folder_.file("render_0002.png")).rgba).largest, 0);
}

TEST_F(PreviewWindowTest, AChangeMidClipIsAKeyframePairThatHoldsTheOldValue) {
    const std::string clip = makeClip();
    const std::string before = folder_.file("before.png");
    const ToolRun run = preview({tessivalinePluginPath(), "-i", clip},
                                "step 2\nsave " + before + "\nstep\nset Skeleton=1\nstep 2\ncopy-command\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const std::string command = printedCommand(run);
    EXPECT_NE(command.find(" --set Skeleton=0.25:2,1:3 -n 6 -o "), std::string::npos) << command;

    // Rendered, the frames before the change are the preview's.
    const std::string frames = folder_.file("render_%04d.png");
    const ToolRun render = runFfglhost(
        {"render", tessivalinePluginPath(), "-i", clip, "--set", "Skeleton=0.25:2,1:3", "-n", "6", "-o", frames, "-q"});
    ASSERT_EQ(render.exitCode, 0) << render.all();
    EXPECT_LE(compareChannels(load(before).rgba, load(folder_.file("render_0002.png")).rgba).largest, 1);
}

TEST_F(PreviewWindowTest, APluginThatCannotStartShowsWhyInTheWindow) {
    const struct {
        std::string plugin;
        std::string diagnostic;
    } cases[] = {
        {noEntryPluginPath(), "exports no plugMain"},
        {brokenShaderPluginPath(), "Fragment Shader error"},
        {folder_.file("missing.so"), "missing.so"},
    };
    for (const auto& c : cases) {
        const std::string shot = folder_.file("failed.png");
        std::filesystem::remove(shot);
        const ToolRun run = preview({c.plugin}, "step\nscreenshot " + shot + "\nquit\n");
        EXPECT_EQ(run.exitCode, 1) << c.plugin << "\n" << run.all();
        EXPECT_NE(run.errors.find(c.diagnostic), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("--gl"), std::string::npos) << "no other backend to try: " << run.errors;
        EXPECT_TRUE(std::filesystem::exists(shot)) << "the window went on after the failure: " << run.all();
    }
}

TEST_F(PreviewWindowTest, PicturesNeverOverwriteAFile) {
    const std::string clip = makeClip();
    const std::string wanted = folder_.file("out.png");
    std::ofstream(wanted) << "keep me";
    const ToolRun run = preview({passthroughPluginPath(), "-i", clip}, "save " + wanted + "\nstep\nsave " + wanted +
                                                                          "\nsave\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    std::ifstream kept(wanted);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // Frame 0, frame 1, and frame 1 again under the default name beside the input. (Compared
    // premultiplied: straight colour under an alpha near 0 keeps few of its bits.)
    auto premultiplied = [](const std::string& path) {
        headless::Image image = load(path);
        headless::premultiplyAlpha(image.rgba);
        return image.rgba;
    };
    EXPECT_LE(compareChannels(premultiplied(folder_.file("out-0001.png")), premultiplied(folder_.file("clip_0000.png")))
                  .largest,
              1);
    EXPECT_LE(compareChannels(premultiplied(folder_.file("out-0002.png")), premultiplied(folder_.file("clip_0001.png")))
                  .largest,
              1);
    EXPECT_EQ(load(folder_.file("clip-preview-0001.png")).rgba, load(folder_.file("out-0002.png")).rgba);
}

TEST_F(PreviewWindowTest, ARecordingHoldsEveryFrameOfItsSeconds) {
    const std::string clip = makeClip();
    const ToolRun run = preview({passthroughPluginPath(), "-i", clip, "--record-seconds", "0.2"}, "record\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const std::string video = folder_.file("clip-preview-0001.mp4");
    ASSERT_TRUE(std::filesystem::exists(video)) << run.all();
    EXPECT_EQ(decodeVideo(video, 192, 108).size(), 6u);  // 0.2 s at 30 frames a second
}

// SIGINT and SIGTERM close the window as its close button does, while a recording is in
// progress (the moment its line is printed): the recording is removed, nothing is left beside
// the clip, and the exit status is the signal's.
TEST_F(PreviewWindowTest, AnInterruptClosesTheWindowAndLeavesNoRecording) {
    const std::string clip = makeClip();
    const auto before = filesIn(folder_.path());
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const std::string scriptPath = folder_.file("record.txt");
        std::ofstream(scriptPath) << "record\nquit\n";
        ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
        options.environment = {{"DISPLAY", xvfb_->display()}, {"FX_DEMO_CLOCK", "1"}};
        std::string error;
        auto child = ffglhost::ChildProcess::start({ffglhostPath(), "preview", passthroughPluginPath(), "-i", clip,
                                                    "--record-seconds", "60", "--script", scriptPath},
                                                   options, error);
        ASSERT_TRUE(child) << error;
        std::string printed;
        char c = 0;
        while (printed.find("recording ") == std::string::npos && child->read(&c, 1)) printed += c;
        ASSERT_NE(printed.find("recording "), std::string::npos) << printed << child->errorOutput();
        std::filesystem::remove(scriptPath);
        if (signalNumber == SIGINT)
            child->interrupt();
        else
            child->terminate();
        printed += child->readAll();
        const int exitCode = child->wait();
        const std::string errors = child->errorOutput();
        EXPECT_EQ(exitCode, 128 + signalNumber) << printed << errors;
        EXPECT_NE(errors.find("interrupted; the unfinished recording"), std::string::npos) << errors;
        EXPECT_EQ(filesIn(folder_.path()), before) << printed << errors;
    }
}

TEST_F(PreviewWindowTest, APluginCrashIsReportedAsRenderReportsIt) {
    const ToolRun run = preview({crashingPluginPath()}, "step 3\nquit\n", {{"HEADLESS_CRASH_IN", "frame"}});
    EXPECT_EQ(run.exitCode, 3) << run.all();
    EXPECT_NE(run.errors.find("crashed (SIGSEGV) in function 17 (FF_PROCESS_OPENGL) at frame 1"), std::string::npos)
        << run.errors;
}

TEST_F(PreviewWindowTest, MistakesAreNamed) {
    const std::string clip = makeClip();
    const struct {
        std::vector<std::string> arguments;
        std::string script;
        std::string message;
        int exitStatus;  // 2 for what the command line asks and cannot be, 1 for the rest
    } cases[] = {
        {{"-i", folder_.file("nothing_here.mov")}, "quit\n", "nothing_here.mov", 1},
        {{"-s", "0x10"}, "quit\n", "--size: \"0x10\" is not WIDTHxHEIGHT", 2},
        {{"-i", clip, "--set", "Skeletn=1"}, "quit\n", "unknown parameter \"Skeletn\"", 2},
        {{"-i", clip}, "set Background=Purple\nquit\n", ".txt:1: unknown option \"Purple\"", 1},
        {{"-i", clip}, "play\nflip\n", ":2: unknown action \"flip\"", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {tessivalinePluginPath()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = preview(arguments, c.script);
        EXPECT_EQ(run.exitCode, c.exitStatus) << run.all();
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.message << " not in:\n" << run.errors;
    }
}

}  // namespace
