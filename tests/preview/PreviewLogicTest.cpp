// The preview's logic without a window: what the render command carries for each history of
// parameter changes, how it is quoted, the transport clock, scripts and file names.
#include "headless/commands/preview/FrameClock.h"
#include "headless/commands/preview/InputName.h"
#include "headless/commands/preview/ParameterHistory.h"
#include "headless/commands/preview/PreviewScript.h"
#include "headless/commands/preview/RenderCommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ffglhost::preview::ParameterHistory;
using ffglhost::preview::ParameterValue;

headless::ParameterDescription parameter(FFUInt32 index, const std::string& name, FFUInt32 type, float standard,
                                         float low = 0.0f, float high = 1.0f) {
    headless::ParameterDescription description;
    description.index = index;
    description.name = name;
    description.type = type;
    description.defaultValue = standard;
    description.hasRange = true;
    description.min = low;
    description.max = high;
    return description;
}

// Skeleton (0..1, default 0.25), Background (option), Ghost (boolean), Flash (event),
// Count (integer 1..16), Caption (text), Mode (option whose labels a --set could misread).
std::vector<headless::ParameterDescription> sampleTable() {
    auto background = parameter(1, "Background", FF_TYPE_OPTION, 0.0f);
    background.options = {{"Transparent", 0.0f}, {"Black", 1.0f}, {"White", 2.0f}};
    auto mode = parameter(6, "Mode", FF_TYPE_OPTION, 0.0f);
    mode.options = {{"A:B", 0.0f}, {"3", 1.0f}, {"same", 2.0f}, {"SAME", 3.0f}, {"same", 4.0f}, {" pad", 5.0f}};
    auto caption = parameter(5, "Caption", FF_TYPE_TEXT, 0.0f);
    caption.defaultText = "hello";
    return {parameter(0, "Skeleton", FF_TYPE_STANDARD, 0.25f), background,
            parameter(2, "Ghost", FF_TYPE_BOOLEAN, 0.0f), parameter(3, "Flash", FF_TYPE_EVENT, 0.0f),
            parameter(4, "Count", FF_TYPE_INTEGER, 12.0f, 1.0f, 16.0f), caption, mode};
}

ParameterValue number(float value) { return {value, ""}; }
ParameterValue text(const std::string& value) { return {0.0f, value}; }

struct Change {
    std::uint32_t index;
    std::uint64_t frame;
    ParameterValue value;
};

TEST(ParameterHistory, SettingsRepeatWhatEachFrameGot) {
    const struct {
        const char* name;
        std::vector<Change> changes;
        std::uint64_t lastFrame;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing changed", {}, 10, {}},
        {"set before the first frame", {{0, 0, number(1.0f)}, {1, 0, number(2.0f)}}, 5,
         {"Skeleton=1", "Background=White"}},
        {"set back to the default before the first frame", {{0, 0, number(1.0f)}, {0, 0, number(0.25f)}}, 5, {}},
        {"one change mid-clip holds the old value until the frame before", {{0, 3, number(1.0f)}}, 5,
         {"Skeleton=0.25:2,1:3"}},
        {"a change at frame 1", {{0, 1, number(0.5f)}}, 5, {"Skeleton=0.25:0,0.5:1"}},
        {"a change after the last frame is not rendered", {{0, 9, number(1.0f)}}, 5, {}},
        {"changes on neighbouring frames share no hold keyframe",
         {{0, 3, number(1.0f)}, {0, 4, number(0.5f)}, {0, 8, number(0.0f)}}, 10,
         {"Skeleton=0.25:2,1:3,0.5:4,0.5:7,0:8"}},
        {"the second change in a frame replaces the first", {{0, 3, number(1.0f)}, {0, 3, number(0.75f)}}, 5,
         {"Skeleton=0.25:2,0.75:3"}},
        {"a change undone in its frame is no change", {{0, 3, number(1.0f)}, {0, 3, number(0.25f)}}, 5, {}},
        {"options by label, booleans on/off", {{1, 2, number(1.0f)}, {2, 0, number(1.0f)}}, 5,
         {"Background=Transparent:1,Black:2", "Ghost=on"}},
        {"an event is on for its frame only", {{3, 4, number(1.0f)}, {3, 5, number(0.0f)}}, 6,
         {"Flash=off:3,on:4,off:5"}},
        {"integers are whole", {{4, 2, number(3.0f)}}, 4, {"Count=12:1,3:2"}},
        {"text is set once", {{5, 0, text("a b")}}, 2, {"Caption=a b"}},
        {"options whose labels --set would misread go by number",
         {{6, 0, number(1.0f)}, {6, 1, number(2.0f)}, {6, 2, number(3.0f)}, {6, 3, number(4.0f)}, {6, 4, number(5.0f)},
          {6, 5, number(0.0f)}},
         5, {"Mode=3:0,same:1,SAME:2,4:3,5:4,0:5"}},
    };
    for (const auto& c : cases) {
        ParameterHistory history(sampleTable());
        for (const auto& change : c.changes) history.record(change.index, change.frame, change.value);
        std::vector<std::string> notes;
        EXPECT_EQ(history.settings(c.lastFrame, notes), c.expected) << c.name;
        EXPECT_TRUE(notes.empty()) << c.name;
    }
}

TEST(ParameterHistory, TextChangedMidClipCarriesItsLatestTextWithANote) {
    ParameterHistory history(sampleTable());
    history.record(5, 2, text("first"));
    history.record(5, 4, text("second"));
    std::vector<std::string> notes;
    EXPECT_EQ(history.settings(5, notes), std::vector<std::string>{"Caption=second"});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Caption"), std::string::npos);
}

TEST(ParameterHistory, NumbersUseTheFewestDigitsThatGiveTheSameFloat) {
    const auto skeleton = parameter(0, "Skeleton", FF_TYPE_STANDARD, 0.0f);
    for (float value : {0.1f, 0.3333333f, 1e-7f, 123456.7f, -2.5f, 0.92f}) {
        const std::string text = ffglhost::preview::formatSettingValue(skeleton, number(value));
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        EXPECT_LE(text.size(), 14u) << text;
    }
    EXPECT_EQ(ffglhost::preview::formatSettingValue(skeleton, number(0.1f)), "0.1");
}

TEST(RenderCommandLine, NamesEverythingARenderNeedsQuotedForTheShell) {
    ffglhost::preview::RenderCommand command;
    command.program = "build/headless/ffglhost";
    command.pluginPaths = {"/plug ins/Vyr's.so"};
    command.inputPaths = {"clip_%04d.png", "second.mov"};
    command.size = "320x180";
    command.framesPerSecond = 25.0;
    command.inputAlphaMatte = true;
    command.settings = {"Skeleton=0.25:2,1:3", "Caption=a b"};
    command.frameCount = 6;
    command.outputPath = "clip-preview.mp4";
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "build/headless/ffglhost render '/plug ins/Vyr'\\''s.so' -i clip_%04d.png -i second.mov -s 320x180 "
              "--fps 25 --input-alpha matte --set Skeleton=0.25:2,1:3 --set 'Caption=a b' -n 6 -o clip-preview.mp4");
    // A chain: its plug-ins in order, settings addressed to them, values out of range handed on.
    command.pluginPaths = {"A.so", "B.so"};
    command.inputPaths = {"clip.mov"};
    command.size.clear();
    command.framesPerSecond.reset();
    command.inputAlphaMatte = false;
    command.allowOutOfRange = true;
    command.settings = {"1:Mode=Person", "2:Mix=2"};
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "build/headless/ffglhost render A.so B.so -i clip.mov --allow-out-of-range --set 1:Mode=Person "
              "--set 2:Mix=2 -n 6 -o clip-preview.mp4");
}

TEST(RenderCommandLine, TheSyntheticPerformersAreWrittenFirst) {
    ffglhost::preview::RenderCommand command;
    command.program = "ffglhost";
    command.pluginPaths = {"P.so"};
    command.frameCount = 1;
    command.inputPaths = {""};
    command.outputPath = ffglhost::preview::defaultRenderOutput(command.inputPaths);
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "ffglhost synth -q -y -o performers_%04d.png && ffglhost render P.so -i performers_%04d.png -n 1 "
              "-o performers-preview.mp4");
    // A mixer given one input gets the performers as its second.
    command.inputPaths = {"a.mov", ""};
    command.outputPath = ffglhost::preview::defaultRenderOutput(command.inputPaths);
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "ffglhost synth -q -y -o performers_%04d.png && ffglhost render P.so -i a.mov -i performers_%04d.png -n 1 "
              "-o a-preview.mp4");
    // A source has no input; its files are named after the plug-in.
    command.inputPaths = {};
    command.size = "640x360";
    command.outputPath = ffglhost::preview::defaultRenderOutput({"P.so"});
    EXPECT_EQ(ffglhost::preview::commandLineText(command), "ffglhost render P.so -s 640x360 -n 1 -o P-preview.mp4");
}

TEST(InputName, BesideTheFirstInput) {
    using ffglhost::preview::besideInput;
    EXPECT_EQ(besideInput({"footage/clip.mov", "b.mov"}, "-preview", ".png"), "footage/clip-preview.png");
    EXPECT_EQ(besideInput({"shots/take_%04d.png"}, "-preview", ".mp4"), "shots/take-preview.mp4");
    EXPECT_EQ(besideInput({"%04d.png"}, "-preview", ".png"), "preview-preview.png");
    EXPECT_EQ(besideInput({}, "-preview", ".png"), "performers-preview.png");
}

TEST(InputName, NumberedPathsSkipEveryFileThatExists) {
    const auto folder = std::filesystem::temp_directory_path() / "preview_logic_numbered";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "out.png").string();
    EXPECT_EQ(ffglhost::preview::firstFreeNumberedPath(base), (folder / "out-0001.png").string());
    std::ofstream(folder / "out-0001.png") << "x";
    std::ofstream(folder / "out-0002.png") << "x";
    std::filesystem::create_directory(folder / "out-0003.png");
    EXPECT_EQ(ffglhost::preview::firstFreeNumberedPath(base), (folder / "out-0004.png").string());
    std::filesystem::remove_all(folder);
}

TEST(FrameClock, PausedStepsAreWholeFramesAndPlayingFollowsTheWall) {
    ffglhost::preview::FrameClock clock(30.0);
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.position(100.0), 0u);
    clock.step(100.0);
    clock.step(100.0);
    clock.step(100.0);
    EXPECT_EQ(clock.position(200.0), 3u);
    EXPECT_DOUBLE_EQ(clock.hostSeconds(200.0), 3.0 / 30.0);

    clock.play(10.0);  // from frame 3, at wall time 10
    EXPECT_DOUBLE_EQ(clock.hostSeconds(10.5), 3.0 / 30.0 + 0.5);
    EXPECT_EQ(clock.position(10.5), 18u);
    EXPECT_EQ(clock.position(10.0 + 1.0 / 30.0), 4u);  // exactly one frame on, despite rounding
    clock.pause(11.0);
    EXPECT_EQ(clock.position(50.0), 33u);
    EXPECT_DOUBLE_EQ(clock.hostSeconds(50.0), 33.0 / 30.0);

    clock.play(20.0);
    clock.step(20.2);  // pauses on the frame on show, then one on
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.position(99.0), 33u + 6u + 1u);
    clock.holdAt(7);
    EXPECT_EQ(clock.position(0.0), 7u);
}

TEST(PreviewScript, ReadsEveryActionAndNamesTheLineOfAMistake) {
    std::vector<ffglhost::preview::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(ffglhost::preview::parseScript(
        "# tune\nset Skeleton=1\nstep 5\n  step\nwait 0.5  # let it run\nsave\nsave out.png\nview side\nquit\n", "s.txt",
        actions, error))
        << error;
    ASSERT_EQ(actions.size(), 8u);
    EXPECT_EQ(actions[0].verb, ffglhost::preview::ScriptVerb::Set);
    EXPECT_EQ(actions[0].argument, "Skeleton=1");
    EXPECT_EQ(actions[1].count, 5u);
    EXPECT_EQ(actions[2].count, 1u);
    EXPECT_DOUBLE_EQ(actions[3].seconds, 0.5);
    EXPECT_EQ(actions[4].argument, "");
    EXPECT_EQ(actions[5].argument, "out.png");
    EXPECT_EQ(actions[7].line, 9);

    const struct {
        const char* text;
        const char* expected;
    } mistakes[] = {
        {"play\njump 3\n", "s.txt:2: unknown action \"jump\""},
        {"step 0\n", "s.txt:1: step takes a number of frames"},
        {"step -2\n", "s.txt:1: step takes a number of frames"},
        {"step 2x\n", "s.txt:1: step takes a number of frames"},
        {"wait\n", "s.txt:1: wait needs an argument"},
        {"wait soon\n", "s.txt:1: wait takes seconds"},
        {"view top\n", "s.txt:1: view takes one of: output, input, side (not \"top\")"},
        {"set Skeleton\n", "s.txt:1: set takes NAME=VALUE"},
        {"quit now\n", "s.txt:1: quit takes nothing after it"},
        {"screenshot\n", "s.txt:1: screenshot needs an argument"},
    };
    for (const auto& mistake : mistakes) {
        actions.clear();
        error.clear();
        EXPECT_FALSE(ffglhost::preview::parseScript(mistake.text, "s.txt", actions, error)) << mistake.text;
        EXPECT_EQ(error.rfind(mistake.expected, 0), 0u) << error;
    }
}

}  // namespace
