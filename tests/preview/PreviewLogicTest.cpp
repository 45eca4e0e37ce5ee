// The preview's logic without a window: what the render command carries for each history of
// parameter changes, how it is quoted, the transport clock, scripts, file names, and which
// colour components the panel shows as one colour control.
#include "headless/commands/preview/logic/ColourGroups.h"
#include "headless/commands/preview/logic/FrameClock.h"
#include "headless/commands/preview/logic/InputName.h"
#include "headless/commands/preview/logic/ParameterHistory.h"
#include "headless/commands/preview/logic/PreviewScript.h"
#include "headless/commands/preview/logic/RenderCommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ffglhost::preview::ParameterHistory;
using ffglhost::preview::ParameterValue;

// Every description built here carries a range, 0 to 1 unless the caller passes another, so a test
// that needs a component without one has to clear hasRange itself. The option list, default text,
// group and visibility keep whatever the struct starts with, and callers fill them in afterwards.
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
    // Option values equal their position in the list, so a recorded 2 is the third label:
    // number(2.0f) on this parameter is expected back as Background=White.
    auto background = parameter(1, "Background", FF_TYPE_OPTION, 0.0f);
    background.options = {{"Transparent", 0.0f}, {"Black", 1.0f}, {"White", 2.0f}};
    auto mode = parameter(6, "Mode", FF_TYPE_OPTION, 0.0f);
    // These labels collide with the setting syntax. "A:B" contains the colon that parts a value
    // from its frame, "same" appears at both 2 and 4, and " pad" begins with a space. The expected
    // string writes those as the numbers 0, 4 and 5. The first "same", "SAME" and the label "3"
    // stay as labels, so "3:0" there means the option whose value is 1.
    mode.options = {{"A:B", 0.0f}, {"3", 1.0f}, {"same", 2.0f}, {"SAME", 3.0f}, {"same", 4.0f}, {" pad", 5.0f}};
    auto caption = parameter(5, "Caption", FF_TYPE_TEXT, 0.0f);
    caption.defaultText = "hello";
    // The position in this list equals the index given to parameter(), 0 to 6, and the tests
    // record changes by that index. A new entry has to keep both in step.
    return {parameter(0, "Skeleton", FF_TYPE_STANDARD, 0.25f), background,
            parameter(2, "Ghost", FF_TYPE_BOOLEAN, 0.0f), parameter(3, "Flash", FF_TYPE_EVENT, 0.0f),
            parameter(4, "Count", FF_TYPE_INTEGER, 12.0f, 1.0f, 16.0f), caption, mode};
}

// A ParameterValue carries a number and a text side by side. These two helpers fill one and leave
// the other at zero or empty, which is the form the comparisons further down expect of a numeric
// value.
ParameterValue number(float value) { return {value, ""}; }
ParameterValue text(const std::string& value) { return {0.0f, value}; }

// The arguments of one call to ParameterHistory::record. The order in a case's list is the order
// of the calls, which matters when two changes fall on the same frame.
struct Change {
    std::uint32_t index;
    std::uint64_t frame;
    ParameterValue value;
};

TEST(ParameterHistory, SettingsRepeatWhatEachFrameGot) {
    // An expected setting is either a bare value or a list of value:frame keyframes. A change at
    // frame n also writes the old value at n-1, unless that frame already has a keyframe. With
    // changes at 3, 4 and 8 from a default of 0.25 this gives 0.25:2 (hold), 1:3, 0.5:4, 0.5:7
    // (hold) and 0:8. No hold stands between 3 and 4 because frame 3 already carries the old
    // value.
    const struct {
        const char* name;
        std::vector<Change> changes;
        // The last frame is itself part of the render: the Mode case changes at frame 5 with
        // lastFrame 5 and expects 0:5, while a change at frame 9 with lastFrame 5 leaves no trace.
        std::uint64_t lastFrame;
        // Compared as a whole vector, so the order of the settings counts as well as their text.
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
        // A new history for each case, since recorded changes accumulate and would otherwise leak
        // into the next row.
        ParameterHistory history(sampleTable());
        for (const auto& change : c.changes) history.record(change.index, change.frame, change.value);
        std::vector<std::string> notes;
        EXPECT_EQ(history.settings(c.lastFrame, notes), c.expected) << c.name;
        // None of these cases loses anything in translation, so no note may appear. The Caption
        // row stays quiet because its text is set at frame 0; a text changed later is covered by
        // the next test.
        EXPECT_TRUE(notes.empty()) << c.name;
    }
}

TEST(ParameterHistory, TextChangedMidClipCarriesItsLatestTextWithANote) {
    ParameterHistory history(sampleTable());
    // Both changes come after frame 0 and within the five-frame limit, yet the setting has no
    // keyframes: it carries the last text for the whole clip. The note is what tells the user that
    // the earlier frames will differ.
    history.record(5, 2, text("first"));
    history.record(5, 4, text("second"));
    std::vector<std::string> notes;
    EXPECT_EQ(history.settings(5, notes), std::vector<std::string>{"Caption=second"});
    // ASSERT rather than EXPECT, because the next line reads notes[0].
    ASSERT_EQ(notes.size(), 1u);
    // The test requires the parameter's name in the note and leaves the rest of the wording free.
    EXPECT_NE(notes[0].find("Caption"), std::string::npos);
}

TEST(ParameterHistory, NumbersUseTheFewestDigitsThatGiveTheSameFloat) {
    const auto skeleton = parameter(0, "Skeleton", FF_TYPE_STANDARD, 0.0f);
    for (float value : {0.1f, 0.3333333f, 1e-7f, 123456.7f, -2.5f, 0.92f}) {
        const std::string text = ffglhost::preview::formatSettingValue(skeleton, number(value));
        // Exact equality is intended: the text has to read back as the same float, not merely a
        // close one.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        EXPECT_LE(text.size(), 14u) << text;
    }
    // The length limit above would not catch a plain nine-digit format, which writes 0.1f as
    // 0.100000001, eleven characters long and correct on reading back. This line pins the shortest
    // form.
    EXPECT_EQ(ffglhost::preview::formatSettingValue(skeleton, number(0.1f)), "0.1");
}

TEST(RenderCommandLine, NamesEverythingARenderNeedsQuotedForTheShell) {
    ffglhost::preview::RenderCommand command;
    command.program = "build/headless/ffglhost";
    // The path holds both a space and an apostrophe. Inside single quotes a POSIX shell cannot
    // escape an apostrophe, so the quoting closes, writes \' and opens again: '/plug
    // ins/Vyr'\''s.so'. The doubled backslash in the expected string is C++ escaping.
    command.pluginPaths = {"/plug ins/Vyr's.so"};
    command.inputPaths = {"clip_%04d.png", "second.mov"};
    command.size = "320x180";
    command.framesPerSecond = 25.0;
    command.inputAlphaMatte = true;
    // One setting needs quotes and one does not: equals signs, colons and commas pass bare, while
    // the space in the caption makes the whole NAME=VALUE one quoted word.
    command.settings = {"Skeleton=0.25:2,1:3", "Caption=a b"};
    command.frameCount = 6;
    command.outputPath = "clip-preview.mp4";
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "build/headless/ffglhost render '/plug ins/Vyr'\\''s.so' -i clip_%04d.png -i second.mov -s 320x180 "
              "--fps 25 --input-alpha matte --set Skeleton=0.25:2,1:3 --set 'Caption=a b' -n 6 -o clip-preview.mp4");
    // A chain: its plug-ins in order, settings addressed to them, values out of range handed on.
    command.pluginPaths = {"A.so", "B.so"};
    // The same command object is reused, so whatever is not reassigned carries over: the frame
    // count of 6 and the output path appear again in the second expected line.
    command.inputPaths = {"clip.mov"};
    // Clearing the size, resetting the frame rate and turning the matte off must remove -s, --fps
    // and --input-alpha altogether, not write them with blank or default values.
    command.size.clear();
    command.framesPerSecond.reset();
    command.inputAlphaMatte = false;
    command.allowOutOfRange = true;
    // The settings arrive with their plug-in prefix already in place, and the command line repeats
    // them as given after --set.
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
    // The expected names hold while the working folder has no file called performers-preview.mp4,
    // a-preview.mp4 or P-preview.mp4, since defaultRenderOutput numbers a name that is taken, as
    // the last test in this file shows.
    command.outputPath = ffglhost::preview::defaultRenderOutput(command.inputPaths);
    // The two commands are joined by &&, so the shell starts the render only if synth succeeded.
    // The pattern written by synth and the one read by -i have to be the same text.
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "ffglhost synth -q -y -o performers_%04d.png && ffglhost render P.so -i performers_%04d.png -n 1 "
              "-o performers-preview.mp4");
    // A mixer given one input gets the performers as its second.
    command.inputPaths = {"a.mov", ""};
    // The output is worked out again because the input list has changed; the command does not
    // update it by itself. The first input gives the name, hence a-preview.mp4 although the
    // performers are still rendered.
    command.outputPath = ffglhost::preview::defaultRenderOutput(command.inputPaths);
    EXPECT_EQ(ffglhost::preview::commandLineText(command),
              "ffglhost synth -q -y -o performers_%04d.png && ffglhost render P.so -i a.mov -i performers_%04d.png -n 1 "
              "-o a-preview.mp4");
    // A source has no input; its files are named after the plug-in.
    command.inputPaths = {};
    command.size = "640x360";
    // With no inputs to name the file after, the caller passes the plug-in path in their place,
    // and P.so becomes P-preview.mp4.
    command.outputPath = ffglhost::preview::defaultRenderOutput({"P.so"});
    EXPECT_EQ(ffglhost::preview::commandLineText(command), "ffglhost render P.so -s 640x360 -n 1 -o P-preview.mp4");
}

TEST(InputName, BesideTheFirstInput) {
    using ffglhost::preview::besideInput;
    EXPECT_EQ(besideInput({"footage/clip.mov", "b.mov"}, "-preview", ".png"), "footage/clip-preview.png");
    // The frame pattern goes together with the underscore before it, so shots/take_%04d.png leaves
    // the stem take. In the next line the pattern is the whole name and nothing is left, so the
    // stem falls back to "preview" and the suffix makes it preview-preview.png.
    EXPECT_EQ(besideInput({"shots/take_%04d.png"}, "-preview", ".mp4"), "shots/take-preview.mp4");
    EXPECT_EQ(besideInput({"%04d.png"}, "-preview", ".png"), "preview-preview.png");
    EXPECT_EQ(besideInput({}, "-preview", ".png"), "performers-preview.png");
}

TEST(InputName, NumberedPathsSkipEveryFileThatExists) {
    const auto folder = std::filesystem::temp_directory_path() / "preview_logic_numbered";
    // Clears what an interrupted earlier run may have left, since one stray out-0001.png would
    // shift every number expected below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "out.png").string();
    // The numbering starts at 0001 even though out.png itself does not exist: this function does
    // not offer the bare name.
    EXPECT_EQ(ffglhost::preview::firstFreeNumberedPath(base), (folder / "out-0001.png").string());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next lookup.
    std::ofstream(folder / "out-0001.png") << "x";
    std::ofstream(folder / "out-0002.png") << "x";
    // A folder occupies a name as much as a file does, so the search has to pass 0003 too and end
    // at 0004.
    std::filesystem::create_directory(folder / "out-0003.png");
    EXPECT_EQ(ffglhost::preview::firstFreeNumberedPath(base), (folder / "out-0004.png").string());
    std::filesystem::remove_all(folder);
}

TEST(FrameClock, PausedStepsAreWholeFramesAndPlayingFollowsTheWall) {
    // The clock is handed the wall time with every call instead of reading it, so the test can
    // jump through time without sleeping. It starts paused at frame 0.
    ffglhost::preview::FrameClock clock(30.0);
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.position(100.0), 0u);
    // Three steps at one and the same wall time still count as three frames, and the position
    // stays at 3 when asked at time 200: while paused, the wall time has no influence.
    clock.step(100.0);
    clock.step(100.0);
    clock.step(100.0);
    EXPECT_EQ(clock.position(200.0), 3u);
    EXPECT_DOUBLE_EQ(clock.hostSeconds(200.0), 3.0 / 30.0);

    clock.play(10.0);  // from frame 3, at wall time 10
    EXPECT_DOUBLE_EQ(clock.hostSeconds(10.5), 3.0 / 30.0 + 0.5);
    // Half a second at 30 frames a second is 15 frames, added to the 3 from which playing began.
    EXPECT_EQ(clock.position(10.5), 18u);
    // The sum 10 + 1/30 is rounded, so taking 10 away again may give slightly less than one frame.
    // Simply cutting off the fraction could then report frame 3.
    EXPECT_EQ(clock.position(10.0 + 1.0 / 30.0), 4u);  // exactly one frame on, despite rounding
    clock.pause(11.0);
    // One second of playing adds 30 frames to 3. The pause fixes that position, so asking at time
    // 50 gives the same 33.
    EXPECT_EQ(clock.position(50.0), 33u);
    EXPECT_DOUBLE_EQ(clock.hostSeconds(50.0), 33.0 / 30.0);

    clock.play(20.0);
    clock.step(20.2);  // pauses on the frame on show, then one on
    EXPECT_FALSE(clock.playing());
    // Playing resumed from 33 at time 20; by 20.2 it had reached 0.2 * 30 = 6 frames more, and the
    // step adds one, which makes 40.
    EXPECT_EQ(clock.position(99.0), 33u + 6u + 1u);
    clock.holdAt(7);
    // The wall time here lies before every earlier call, which must not matter to a held clock.
    EXPECT_EQ(clock.position(0.0), 7u);
}

TEST(PreviewScript, ReadsEveryActionAndNamesTheLineOfAMistake) {
    std::vector<ffglhost::preview::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(ffglhost::preview::parseScript(
        "# tune\nset Skeleton=1\nstep 5\n  step\nwait 0.5  # let it run\nsave\nsave out.png\nview side\nquit\n", "s.txt",
        actions, error))
        << error;
    // Nine lines give eight actions: the line holding just a comment yields none, and indentation
    // and trailing comments are dropped. The entries below are indexed on the strength of this
    // ASSERT.
    ASSERT_EQ(actions.size(), 8u);
    EXPECT_EQ(actions[0].verb, ffglhost::preview::ScriptVerb::Set);
    EXPECT_EQ(actions[0].argument, "Skeleton=1");
    EXPECT_EQ(actions[1].count, 5u);
    // A step without a number means one frame.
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
        // The string is reused, so it is emptied to keep one row's message from satisfying the
        // next.
        error.clear();
        EXPECT_FALSE(ffglhost::preview::parseScript(mistake.text, "s.txt", actions, error)) << mistake.text;
        // Finding the text at position 0 makes this a prefix test: the message may go on after the
        // expected part.
        EXPECT_EQ(error.rfind(mistake.expected, 0), 0u) << error;
    }
}

TEST(PreviewScript, PickColourTakesANameAndThreeOrFourFractions) {
    std::vector<ffglhost::preview::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(ffglhost::preview::parseScript("pick-colour Tint Red=0.2, 0.4,0.6\npick-colour 2:Hue=0,1,0.5,0.25\n"
                                               "print-values\n",
                                               "s.txt", actions, error))
        << error;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].verb, ffglhost::preview::ScriptVerb::PickColour);
    // The name may contain spaces, so the argument runs to the end of the line and is kept as
    // written, including the blank after the first comma.
    EXPECT_EQ(actions[0].argument, "Tint Red=0.2, 0.4,0.6");
    EXPECT_EQ(actions[2].verb, ffglhost::preview::ScriptVerb::PrintValues);

    // A missing equals sign and a bad colour give different messages. The numbers are checked
    // while the script is parsed, so a wrong colour is found before any action runs.
    const struct {
        const char* text;
        const char* expected;
    } mistakes[] = {
        {"pick-colour Tint Red\n", "s.txt:1: pick-colour takes NAME=R,G,B or NAME=R,G,B,A"},
        {"pick-colour Red=0.2,0.4\n", "s.txt:1: pick-colour: a colour is three or four numbers"},
        {"pick-colour Red=0.2,0.4,1.5\n", "s.txt:1: pick-colour: a colour is three or four numbers"},
        {"print-values now\n", "s.txt:1: print-values takes nothing after it"},
    };
    for (const auto& mistake : mistakes) {
        actions.clear();
        error.clear();
        EXPECT_FALSE(ffglhost::preview::parseScript(mistake.text, "s.txt", actions, error)) << mistake.text;
        EXPECT_EQ(error.rfind(mistake.expected, 0), 0u) << error;
    }
}

// ---------------------------------------------------------------- colour groups

using ffglhost::preview::ColourGroup;
using ffglhost::preview::ColourModel;

// A parameter list of the given types, indexed in order, each visible and in no group.
std::vector<headless::ParameterDescription> parametersOfTypes(const std::vector<FFUInt32>& types) {
    std::vector<headless::ParameterDescription> parameters;
    for (std::size_t i = 0; i < types.size(); ++i)
        parameters.push_back(parameter(FFUInt32(i), "P" + std::to_string(i), types[i], 0.0f));
    return parameters;
}

TEST(ColourGroups, ConsecutiveComponentsMakeOneColour) {
    constexpr FFUInt32 R = FF_TYPE_RED, G = FF_TYPE_GREEN, B = FF_TYPE_BLUE, A = FF_TYPE_ALPHA;
    constexpr FFUInt32 H = FF_TYPE_HUE, S = FF_TYPE_SATURATION, V = FF_TYPE_BRIGHTNESS;
    constexpr FFUInt32 N = FF_TYPE_STANDARD, X = FF_TYPE_XPOS;
    // A group is its model, the position of its first component and the number of components, 3
    // without alpha or 4 with it.
    const ColourGroup rgb{ColourModel::Rgb, 0, 3}, rgba{ColourModel::Rgb, 0, 4};
    const ColourGroup hsb{ColourModel::Hsb, 0, 3}, hsba{ColourModel::Hsb, 0, 4};
    // Takes the group by value, so the shared constants above keep their first position of 0.
    const auto at = [](ColourGroup group, std::size_t first) {
        group.first = first;
        return group;
    };
    // The rows fix how the list is scanned. A failed match gives up one position, not the whole
    // run: in R, R, G, B the attempt at 0 fails and the group is found at 1. A successful match
    // uses up its components, so in R, G, B, A, A the second alpha belongs to nothing.
    const struct {
        const char* name;
        std::vector<FFUInt32> types;
        std::vector<ColourGroup> expected;
    } cases[] = {
        {"red, green, blue", {R, G, B}, {rgb}},
        {"red, green, blue, alpha", {R, G, B, A}, {rgba}},
        {"hue, saturation, brightness", {H, S, V}, {hsb}},
        {"hue, saturation, brightness, alpha", {H, S, V, A}, {hsba}},
        {"after other parameters", {N, X, R, G, B, N}, {at(rgb, 2)}},
        {"a red alone", {R}, {}},
        {"a red alone among others", {N, R, N}, {}},
        {"an alpha alone", {A, N}, {}},
        {"red and green only", {R, G, N}, {}},
        {"red, green, blue interrupted by a standard", {R, G, N, B}, {}},
        {"red, green, blue out of order", {G, R, B}, {}},
        {"hue, saturation, then blue", {H, S, B}, {}},
        {"red, green, then brightness", {R, G, V}, {}},
        {"two groups in a row", {R, G, B, H, S, V}, {rgb, at(hsb, 3)}},
        {"two groups with alpha in a row", {R, G, B, A, H, S, V, A}, {rgba, at(hsba, 4)}},
        {"the same model twice in a row", {R, G, B, R, G, B, A}, {rgb, at(rgba, 3)}},
        {"a second alpha is not the group's", {R, G, B, A, A}, {rgba}},
        {"an alpha after a gap is not the group's", {H, S, V, N, A}, {hsb}},
        {"a lone red before a group", {R, R, G, B}, {at(rgb, 1)}},
        {"an unfinished group before a whole one", {H, S, H, S, V}, {at(hsb, 2)}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffglhost::preview::findColourGroups(parametersOfTypes(c.types)), c.expected) << c.name;
}

TEST(ColourGroups, HiddenComponentsAndComponentsInOtherGroupsStandAlone) {
    const std::vector<FFUInt32> types = {FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE, FF_TYPE_ALPHA};
    auto hiddenBlue = parametersOfTypes(types);
    // Losing one of the three main components dissolves the group, whereas hiding the alpha below
    // just shortens it from four to three.
    hiddenBlue[2].visible = false;
    EXPECT_TRUE(ffglhost::preview::findColourGroups(hiddenBlue).empty());

    auto hiddenAlpha = parametersOfTypes(types);
    hiddenAlpha[3].visible = false;
    EXPECT_EQ(ffglhost::preview::findColourGroups(hiddenAlpha), (std::vector<ColourGroup>{{ColourModel::Rgb, 0, 3}}));

    auto split = parametersOfTypes(types);
    for (auto& component : split) component.group = "Tint";
    // The types still follow each other correctly; the differing group name alone is enough to
    // keep the components apart.
    split[1].group = "Other";
    EXPECT_TRUE(ffglhost::preview::findColourGroups(split).empty());

    auto together = parametersOfTypes(types);
    for (auto& component : together) component.group = "Tint";
    EXPECT_EQ(ffglhost::preview::findColourGroups(together), (std::vector<ColourGroup>{{ColourModel::Rgb, 0, 4}}));
}

TEST(ColourGroups, TheRowIsNamedByTheWordsItsComponentsShare) {
    using ffglhost::preview::colourGroupLabel;
    EXPECT_EQ(colourGroupLabel({"Tint Red", "Tint Green", "Tint Blue"}), "Tint");
    // The label is the run of leading words that all components share, so two words survive here.
    // Where nothing is shared, the label falls back to "Colour".
    EXPECT_EQ(colourGroupLabel({"Glow Colour Hue", "Glow Colour Sat", "Glow Colour Bright", "Glow Colour A"}),
              "Glow Colour");
    EXPECT_EQ(colourGroupLabel({"Red", "Green", "Blue"}), "Colour");
    EXPECT_EQ(colourGroupLabel({"Brightness", "Blue"}), "Colour");  // a shared letter is not a word
    EXPECT_EQ(colourGroupLabel({}), "Colour");
}

TEST(ColourGroups, ThePickersFractionsAreEachComponentsRange) {
    // The standard parameter in front puts the colour at index 1, so a mix-up between a
    // component's place in the group and its parameter index would show in the checks below.
    auto parameters = parametersOfTypes({FF_TYPE_STANDARD, FF_TYPE_HUE, FF_TYPE_SATURATION, FF_TYPE_BRIGHTNESS,
                                         FF_TYPE_ALPHA});
    parameters[1].max = 360.0f;  // a hue in degrees
    parameters[2].defaultValue = 0.5f;
    parameters[3].min = -1.0f;   // a brightness from -1 to 1
    parameters[4].hasRange = false;  // no range given: 0..1
    const auto groups = ffglhost::preview::findColourGroups(parameters);
    ASSERT_EQ(groups.size(), 1u);
    const ColourGroup& group = groups.front();
    EXPECT_EQ(ffglhost::preview::colourGroupKind(group), "HSBA");

    // A fraction f becomes min + f * (max - min): the hue is 0.25 * 360 = 90, the brightness -1 +
    // 0.75 * 2 = 0.5. Saturation and alpha run from 0 to 1 and stay as they are.
    const auto values = ffglhost::preview::componentValuesOf(group, parameters, {0.25f, 0.5f, 0.75f, 1.0f});
    ASSERT_EQ(values.size(), 4u);
    const std::pair<std::uint32_t, float> expected[] = {{1, 90.0f}, {2, 0.5f}, {3, 0.5f}, {4, 1.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(values[i].index, expected[i].first);
        EXPECT_FLOAT_EQ(values[i].value.number, expected[i].second) << i;
        EXPECT_TRUE(values[i].value.text.empty());
    }
    // Outside 0..1 the picker's numbers are held to it.
    const auto held = ffglhost::preview::componentValuesOf(group, parameters, {-0.5f, 2.0f, 0.0f, 0.5f});
    // The fraction is limited before it is scaled, so -0.5 ends at the hue's minimum of 0 and 2 at
    // the saturation's maximum of 1. The third fraction is a valid 0 and lands on the brightness's
    // minimum, -1.
    EXPECT_FLOAT_EQ(held[0].value.number, 0.0f);
    EXPECT_FLOAT_EQ(held[1].value.number, 1.0f);
    EXPECT_FLOAT_EQ(held[2].value.number, -1.0f);

    // And back: the values as the picker shows them, defaults where a value is missing.
    std::map<std::uint32_t, ParameterValue> current = {{1, number(180.0f)}, {3, number(0.0f)}, {4, number(0.25f)}};
    // The inverse, (value - min) / (max - min): 180 / 360 = 0.5 for the hue and (0 + 1) / 2 = 0.5
    // for the brightness. Index 2 is absent from the map, so the saturation shows its default of
    // 0.5.
    const auto shown = ffglhost::preview::pickerColourOf(group, parameters, current);
    EXPECT_FLOAT_EQ(shown[0], 0.5f);
    EXPECT_FLOAT_EQ(shown[1], 0.5f);
    EXPECT_FLOAT_EQ(shown[2], 0.5f);
    EXPECT_FLOAT_EQ(shown[3], 0.25f);

    // A group without alpha sets three components and shows alpha 1.
    const auto rgbParameters = parametersOfTypes({FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE});
    const ColourGroup rgb = ffglhost::preview::findColourGroups(rgbParameters).front();
    // The picker hands over four numbers in any case; the fourth, 0.4, is dropped because the
    // group has no alpha parameter to receive it.
    EXPECT_EQ(ffglhost::preview::componentValuesOf(rgb, rgbParameters, {0.1f, 0.2f, 0.3f, 0.4f}).size(), 3u);
    EXPECT_FLOAT_EQ(ffglhost::preview::pickerColourOf(rgb, rgbParameters, {})[3], 1.0f);
}

TEST(ColourGroups, AColourIsThreeOrFourFractions) {
    // Blanks around a number are allowed, and three numbers leave alpha at 1. The nan row matters
    // because comparisons with NaN are false: a check written as "below 0 or above 1" would let it
    // through. In the invalid rows the count and colour are placeholders that are not compared.
    const struct {
        const char* text;
        bool valid;
        std::size_t count;
        ffglhost::preview::PickerColour colour;
    } cases[] = {
        {"0.2,0.4,0.6", true, 3, {0.2f, 0.4f, 0.6f, 1.0f}},
        {" 0, 1 , 0.5 ,0.25 ", true, 4, {0.0f, 1.0f, 0.5f, 0.25f}},
        {"0.2,0.4", false, 0, {}},
        {"0.2,0.4,0.6,0.8,1", false, 0, {}},
        {"0.2,0.4,0.6,", false, 0, {}},
        {"0.2,,0.6", false, 0, {}},
        {"0.2,0.4,red", false, 0, {}},
        {"0.2,0.4,1.01", false, 0, {}},
        {"-0.1,0.4,0.6", false, 0, {}},
        {"nan,0.4,0.6", false, 0, {}},
        {"", false, 0, {}},
    };
    for (const auto& c : cases) {
        ffglhost::preview::PickerColour colour;
        std::size_t count = 0;
        std::string error;
        EXPECT_EQ(ffglhost::preview::parseColour(c.text, colour, count, error), c.valid) << c.text;
        if (!c.valid) {
            // Every kind of mistake is expected to contain this one phrase, whichever number was
            // at fault.
            EXPECT_NE(error.find("three or four numbers from 0 to 1"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

}  // namespace

// The copied render command writes into the current folder, never beside the input (a clip
// from a system folder would have it write there), numbered when the name is taken.
TEST(RenderCommandLine, TheOutputGoesIntoTheCurrentFolder) {
    const auto folder = std::filesystem::temp_directory_path() / "preview_logic_current_folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that run afterwards.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    using ffglhost::preview::defaultRenderOutput;
    // Nothing is in the folder yet, so the plain name is offered first; this differs from
    // firstFreeNumberedPath, which begins with a number. The input's own folder is dropped from
    // the result.
    EXPECT_EQ(defaultRenderOutput({"/usr/share/doc/opencv-doc/examples/data/vtest.avi"}), "vtest-preview.mp4");
    EXPECT_EQ(defaultRenderOutput({"shots/take_%04d.png"}), "take-preview.mp4");
    std::ofstream("vtest-preview.mp4") << "x";
    std::ofstream("vtest-preview-0001.mp4") << "x";
    // Both the plain name and 0001 are now taken, so the next free number is 0002.
    EXPECT_EQ(defaultRenderOutput({"/usr/share/doc/opencv-doc/examples/data/vtest.avi"}), "vtest-preview-0002.mp4");
    // Has to come before the removal, or the process would be left standing in a folder that is
    // being deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
