// ffglhost run as a program, the way people and scripts use it.
#include "HeadlessTestSupport.h"

#include "headless/media/ImageIO.h"
#include "headless/os/ChildProcess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

using namespace headless_tests;

namespace {

// One finished run. exitCode keeps its -1 when ffglhost could not be started, a value that equals
// none of the statuses the tests compare with, so a launch failure shows up as a wrong status with
// the reason in output.
struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
    std::string errors;  // stderr alone
};

// Runs ffglhost with `arguments` (never through a shell) and `environment` on top of ours.
RunResult runTool(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {}) {
    // The program path goes first and each argument stays one element of the vector, so a path
    // with spaces or a setting such as "Red Level=1" needs no quoting.
    std::vector<std::string> command = {ffglhostPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
    options.environment = environment;
    RunResult result;
    std::string error;
    std::unique_ptr<ffglhost::ChildProcess> tool = ffglhost::ChildProcess::start(command, options, error);
    // On a failed start the reason goes into output, the text the tests print when an expectation
    // fails; errors stays empty.
    if (!tool) {
        result.output = error;
        return result;
    }
    // Read before waiting: a child whose output pipe is full blocks until somebody reads it, so
    // waiting first could hang on long output.
    result.output = tool->readAll();
    result.exitCode = tool->wait();
    result.errors = tool->errorOutput();
    // The newline is added even when standard output was empty, so output then starts with "\n".
    // The crash test counts on that exact form, and it keeps the first error line from running
    // into an unfinished last line of standard output.
    result.output += "\n" + result.errors;
    return result;
}

// Splits at "\n" and drops one trailing "\r", so text with Windows line ends compares equal to the
// same text without them. Blank lines are kept, but a final newline adds no empty entry:
// "a\n\nb\n" gives "a", "", "b". Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Lists one level, subfolders included by name. A directory iterator promises no order, so the
// names are sorted to let two listings be compared with ==.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// Tries for a GL context in the test process itself, before any ffglhost child is started. On
// false, reason is what the fixture reports.
bool glAvailable(std::string& reason) {
    return headless::GlContext::createDefault(reason) != nullptr;
}

// Gives each test a folder with a 24 x 10 picture in it as input.png, and keeps the same pixels in
// picture_ to compare renders with. googletest builds a new fixture object for every test, so
// changes to these members do not carry over. The tests that need neither a picture nor a context
// use plain TEST instead.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!glAvailable(reason)) HEADLESS_NO_GL_CONTEXT(reason);
        // Width and height must be the numbers handed to gradientPicture, since savePng gets the
        // pixels and the size together. The render tests also rely on 24 x 10 as the size of a
        // render without --size.
        picture_.width = 24;
        picture_.height = 10;
        picture_.rgba = gradientPicture(24, 10);
        std::string error;
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without its input file.
        ASSERT_TRUE(headless::savePng(input(), picture_, error)) << error;
    }

    std::string input() const { return folder_.file("input.png"); }

    ScratchFolder folder_;
    headless::Image picture_;
};

}  // namespace

// Each text is looked for on its own, so neither the order nor the spacing of the table is fixed
// here. The expectations are not fatal: one run reports every text that is missing.
TEST_F(CommandLineTest, InfoPrintsIdentityAndParameterTable) {
    const RunResult result = runTool({"info", testPluginPath()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* expected : {"Headless Test", "HTST", "effect", "2.1", "Version      1.2", "Red Level", "Colour",
                                 "Clear (0), Copy (1), Whole Texture (2)", "integer", "1 .. 10", "hidden", "\"hello\""})
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << " missing from:\n" << result.output;
}

// Without --size the output takes the size of the input. PNG loses nothing, so in Copy mode the
// pixels must come back equal byte for byte, through saving, loading, rendering and saving again.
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

// The pattern %02d numbers from 0, so three frames are frame_00 to frame_02. --size wins over the
// 24 x 10 input. "Red Level" is the display name of the parameter called "Red", and both names
// have to work with --set.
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
        // Only the first pixel is checked. Red is 255 from "Red Level=1"; the command line sets no
        // other colour, so 128 and 0 come from values it leaves alone.
        EXPECT_EQ(frame.rgba[0], 255);
        EXPECT_EQ(frame.rgba[1], 128);
        EXPECT_EQ(frame.rgba[2], 0);
    }
}

// The message has to quote the unknown name and list the known ones, with the display name beside
// the real one where they differ. The missing output file shows that the run stopped before
// writing.
TEST_F(CommandLineTest, UnknownParameterStopsBeforeAnyFrame) {
    const std::string output = folder_.file("never.png");
    const RunResult result =
        runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--set", "Sharpness=2"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("unknown parameter \"Sharpness\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"Red\" (shown as \"Red Level\")"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The parameter exists here and only its value is wrong, so the message lists the labels with
// their numbers. It is still a usage error, status 2, and nothing is written.
TEST_F(CommandLineTest, UnknownOptionLabelListsTheLabels) {
    const std::string output = folder_.file("never.png");
    const RunResult result =
        runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--set", "Mode=Blur"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("Clear (0), Copy (1), Whole Texture (2)"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A mistaken command line is a usage error, whether the parser finds it or the command does
// once the plug-in is loaded: exit status 2, the mistake on standard error's first line, and
// nothing written. A line the parser rejects gets one more line, where the help is.
TEST_F(CommandLineTest, MistakenCommandLinesExitWithTheUsageStatusAndWriteNothing) {
    // The table is built inside the test because its rows call input() and folder_.file(), which
    // need the fixture object.
    const struct {
        std::vector<std::string> arguments;  // after "render PLUGIN -i INPUT -o OUTPUT" unless `alone`
        bool alone;                          // the arguments are the whole line
        std::string firstLine;
        std::string helpLine;  // "" when the command found the mistake: then the first line is the only one
    } cases[] = {
        {{"rendr", testPluginPath(), "-i", input(), "-o", folder_.file("out.png")}, true,
         "ffglhost: unknown command \"rendr\"; did you mean \"render\"?",
         "Run \"ffglhost --help\" for the commands and options."},
        {{}, true, "ffglhost: no command given; the commands are info, render, synth, check and preview",
         "Run \"ffglhost --help\" for the commands and options."},
        {{"--frams", "3"}, false, "ffglhost: unknown option \"--frams\"; did you mean \"--frames\"?",
         "Run \"ffglhost render --help\" for its options."},
        {{"--overwirte"}, false, "ffglhost: unknown option \"--overwirte\"; did you mean \"--overwrite\"?",
         "Run \"ffglhost render --help\" for its options."},
        {{"--fps"}, false, "ffglhost: --fps needs a value", "Run \"ffglhost render --help\" for its options."},
        {{"--codec", "h246"}, false, "ffglhost: --codec: h246 not in {auto,png,h264,h264-lossless,prores,qtrle,vp9}",
         "Run \"ffglhost render --help\" for its options."},
        {{"--size", "big"}, false,
         "ffglhost: --size: \"big\" is not WIDTHxHEIGHT with each side from 1 to 16384 (e.g. 1920x1080)",
         "Run \"ffglhost render --help\" for its options."},
        {{"-n", "0"}, false, "ffglhost: --frames: 0 is not 1 or more", "Run \"ffglhost render --help\" for its options."},
        {{"--set", "Redd=0.5"}, false,
         "ffglhost: unknown parameter \"Redd\"; did you mean \"Red\"?", ""},
        {{"--set", "Red=7"}, false,
         "ffglhost: value \"7\" for parameter \"Red\" is outside its range, 0 to 1 (--allow-out-of-range hands it on "
         "as it is)",
         ""},
        {{"render", testPluginPath(), "-o", folder_.file("out.png")}, true,
         "ffglhost: plug-in Headless Test is an effect and needs 1 input(s); 0 given with --input", ""},
    };
    // Taken once, after SetUp has written input.png, and compared after every row. A row that
    // leaves a file behind therefore makes the rows after it fail too; look at the first one
    // reported.
    const std::vector<std::string> before = filesIn(folder_.path());
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        if (!c.alone) {
            arguments = {"render", testPluginPath(), "-i", input(), "-o", folder_.file("out.png")};
            // The row's arguments go last, which is what leaves "--fps" without a value: nothing
            // follows it on the line.
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        }
        const RunResult run = runTool(arguments);
        // Labels the row in failure messages. The row without arguments needs its own text, since
        // front() on an empty vector is undefined.
        const std::string line = c.arguments.empty() ? "(nothing)" : c.arguments.front();
        EXPECT_EQ(run.exitCode, 2) << line << "\n" << run.output;
        // The fixture logs its instantiation, which the host relays as it comes ("[plug-in] ..."):
        // what ffglhost says starts after it.
        std::vector<std::string> errors = linesOf(run.errors);
        while (!errors.empty() && errors.front().rfind("[plug-in] ", 0) == 0) errors.erase(errors.begin());
        // The whole list is compared, so an extra line on standard error fails the row just as a
        // wrong one does.
        std::vector<std::string> expected = {c.firstLine};
        if (!c.helpLine.empty()) expected.push_back(c.helpLine);
        EXPECT_EQ(errors, expected) << line;
        EXPECT_EQ(filesIn(folder_.path()), before) << line;
    }
}

// Failed runs exit 1; lines that ask for what cannot be (an effect without its input, a size
// that is not one) exit 2.
TEST_F(CommandLineTest, BadInputsAreErrors) {
    // All the render runs below share this output path, so the one check at the end covers them
    // together: none of them may create it.
    const std::string output = folder_.file("never.png");
    RunResult result = runTool({"render", testPluginPath(), "--input", folder_.file("absent.png"), "--output", output});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("absent.png"), std::string::npos) << result.output;

    // The file is there but has no plugMain to call. That is a failed run, status 1, and not a
    // mistake in the command line.
    result = runTool({"render", noEntryPluginPath(), "--input", input(), "--output", output});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no plugMain"), std::string::npos) << result.output;

    result = runTool({"render", testPluginPath(), "--output", output});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("needs 1 input"), std::string::npos) << result.output;

    // 13x4 is a well-formed size, so the line is accepted and the plug-in is what turns it down:
    // status 1. "big" in the next run is no size at all and gives status 2.
    result = runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--size", "13x4"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("refused to instantiate"), std::string::npos) << result.output;

    result = runTool({"render", testPluginPath(), "--input", input(), "--output", output, "--size", "big"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("WIDTHxHEIGHT"), std::string::npos) << result.output;

    // The name has spaces in it, and the message must show the path whole.
    const std::string absentPlugin = folder_.file("no such plugin");
    result = runTool({"info", absentPlugin});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find(absentPlugin), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// No --frames is given, so the number of input files decides the length: in_0 to in_2 give out_000
// to out_002, and out_003 must not exist. The input and output patterns may pad their numbers
// differently.
TEST_F(CommandLineTest, NumberedSequenceInGivesNumberedSequenceOut) {
    std::string error;
    for (int i = 0; i < 3; ++i) {
        headless::Image frame = picture_;
        // The first bytes are 0, 10 and 20. Copy mode passes them through, so a frame that is
        // skipped, repeated or out of order shows up as a wrong value.
        frame.rgba[0] = static_cast<std::uint8_t>(10 * i);  // each frame its own first pixel
        ASSERT_TRUE(headless::savePng(folder_.file("in_" + std::to_string(i) + ".png"), frame, error)) << error;
    }
    const RunResult result = runTool({"render", testPluginPath(), "--input", folder_.file("in_%d.png"), "--output",
                                      folder_.file("out_%03d.png"), "--set", "Mode=Copy"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (int i = 0; i < 3; ++i) {
        headless::Image frame;
        ASSERT_TRUE(headless::loadImage(folder_.file("out_00" + std::to_string(i) + ".png"), frame, error)) << error;
        EXPECT_EQ(frame.rgba[0], 10 * i) << "frame " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(folder_.file("out_003.png"))));
}

// Without ffmpeg on the PATH, pictures still render and a video stops with a message that says
// what is missing, leaving no file behind.
// The fixture writes through a null pointer in its second frame. Linux names the signal and
// suggests the other backend; Windows names the exception and has no other backend.
TEST_F(CommandLineTest, APluginCrashEndsTheToolWithOneLineItsOwnStatusAndNoFileLeft) {
    // The variable is set for this child alone. Frames count from 0, so the crash at frame 1 comes
    // after one frame has been processed and before the last of the three.
    const RunResult run = runTool({"render", crashingPluginPath(), "-i", input(), "-o", folder_.file("out.png"), "-n", "3"},
                                  {{"HEADLESS_CRASH_IN", "frame"}});
    EXPECT_EQ(run.exitCode, 3) << run.output;
#ifdef _WIN32
    const std::string fault = "(access violation)", hint = "";
#else
    const std::string fault = "(SIGSEGV)", hint = "; try the other backend: --gl glx";
#endif
    // The message names the plug-in by its file name, without the folder, so the expected line is
    // built from the path in the same way.
    const std::string line = std::string("ffglhost: plug-in ") +
                             std::filesystem::u8path(crashingPluginPath()).filename().u8string() + " crashed " + fault +
                             " in function 17 (FF_PROCESS_OPENGL) at frame 1" + hint;
    // An exact comparison: the leading "\n" is the one runTool puts between the two streams. Any
    // other line, or a newline at the end of the captured error text, would fail it.
    EXPECT_EQ(run.output, "\n" + line) << "standard output empty, then the line alone on standard error";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        left.push_back(entry.path().filename().u8string());
    EXPECT_EQ(left, std::vector<std::string>{"input.png"});
}

TEST_F(CommandLineTest, VideoWithoutFfmpegSaysWhatIsMissing) {
    // With an empty folder as the whole PATH, an ffmpeg installed on the machine cannot be found
    // through it, so the test gives the same result everywhere.
    const std::string emptyFolder = folder_.file("empty path");
    std::filesystem::create_directories(std::filesystem::u8path(emptyFolder));
    const std::map<std::string, std::string> noFfmpeg{{"PATH", emptyFolder}};

    const std::string picture = folder_.file("still.png");
    RunResult result = runTool({"render", testPluginPath(), "--input", input(), "--output", picture}, noFfmpeg);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(picture)));

    const std::string video = folder_.file("clip.mp4");
    result = runTool({"render", testPluginPath(), "--input", input(), "--output", video, "--frames", "2"}, noFfmpeg);
    // Only a non-zero status is asked for; the message is what this test pins down, with its full
    // wording checked on Windows alone.
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("ffmpeg"), std::string::npos) << result.output;
#ifdef _WIN32
    EXPECT_NE(result.output.find("ffmpeg.exe was not found on the PATH"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("pictures and numbered PNG sequences work without them"), std::string::npos)
        << result.output;
#endif
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(video)));
}

// ffglhost check on both systems: a clean plug-in passes, and a plug-in that crashes on one
// null record (a call no host makes) fails that robustness line alone, naming the function it
// crashed in and what it was given; its child process's death is reported, the calls after it
// are made by a fresh child, and the exit status says the host contract held.
TEST_F(CommandLineTest, CheckPassesACleanPluginAndNamesTheCallThatCrashedItsChild) {
    RunResult result = runTool({"check", "-q", checkFixturePath(CHECK_FAULT_NONE_PLUGIN)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The text starts at the comma, so the number of passed checks before it is left open and new
    // checks do not break the test.
    EXPECT_NE(result.output.find(", 0 warn, 0 fail"), std::string::npos) << result.output;

    result = runTool({"check", "-q", checkFixturePath(CHECK_FAULT_NULL_RANGE_PLUGIN)});
    EXPECT_EQ(result.exitCode, 5) << result.output;
    // The comma and space matter: ", 11 fail" does not contain ", 1 fail".
    EXPECT_NE(result.output.find(", 1 fail"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("The host contract holds; 1 robustness finding, from calls no host should make "
                                 "(exit status 5)."),
              std::string::npos)
        << result.output;
    // Returns the whole line around the first place where call appears, or "" when it is absent,
    // which then fails the prefix checks below. On the first line rfind gives npos, and npos + 1
    // wraps to 0, the start of the text. On a last line without a newline the length is huge and
    // substr cuts it at the end. It captures by reference, so it reads the second run.
    const auto lineOf = [&](const std::string& call) {
        const std::size_t at = result.output.find(call);
        if (at == std::string::npos) return std::string();
        const std::size_t start = result.output.rfind('\n', at) + 1;
        return result.output.substr(start, result.output.find('\n', at) - start);
    };
    const std::string crashed = lineOf("null record, get range (41)");
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the prefix.
    EXPECT_EQ(crashed.rfind("  fail  ", 0), 0u) << crashed;
    // The expected text stops at "exit status", leaving out the value, which depends on how the
    // system reports a crash.
    EXPECT_NE(crashed.find("crashed in FF_GET_RANGE (function 41), given a null record: exit status"),
              std::string::npos)
        << crashed;
    const std::string after = lineOf("null record, get group (50)");
    EXPECT_EQ(after.rfind("  pass  ", 0), 0u) << after;
}

using StatusRows = std::vector<std::pair<std::string, std::string>>;  // status, meaning

// The rows after "Exit status:" in --help: a status from column 2, its meaning from column 10,
// continued on lines indented to it.
StatusRows exitStatusesInHelp(const std::string& help) {
    StatusRows rows;
    // Never set back to false: once the heading is seen, the table runs to the end of the text.
    bool inTable = false;
    for (const std::string& line : linesOf(help)) {
        if (line == "Exit status:") {
            inTable = true;
        } else if (inTable && line.rfind("          ", 0) == 0 && !rows.empty()) {
            // Wrapped lines are joined with one space, so a meaning reads as a single line, the
            // way the Markdown table holds it.
            rows.back().second += " " + line.substr(10);
        } else if (inTable && line.size() > 10 && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // The status ends at the first space after column 2. For "128+N" end is 7 and
            // substr(2, 5) takes its five characters; the meaning starts at the next character
            // that is not a space.
            const std::size_t end = line.find(' ', 2);
            rows.emplace_back(line.substr(2, end - 2), line.substr(line.find_first_not_of(' ', end)));
        } else if (inTable && !line.empty()) {
            // Blank lines are passed over, but any other text after the heading is a failure, so
            // the table has to come last in the help. The text also holds standard error, so a
            // message printed there is caught as well.
            ADD_FAILURE() << "not a row of the table: " << line;
        }
    }
    return rows;
}

// The table between <!-- exit-statuses --> and <!-- /exit-statuses --> in a Markdown page,
// without its header and with the code marks taken out.
StatusRows exitStatusesInDocs(const std::string& path) {
    // A page that cannot be opened gives empty text and so no rows, which the test notices when it
    // compares the sizes.
    std::ifstream in(std::filesystem::u8path(path));
    std::stringstream text;
    text << in.rdbuf();
    StatusRows rows;
    bool inTable = false;
    for (std::string line : linesOf(text.str())) {
        // Each marker must be alone on its line, without indentation, to be seen.
        if (line == "<!-- exit-statuses -->") inTable = true;
        if (line == "<!-- /exit-statuses -->") inTable = false;
        line.erase(std::remove(line.begin(), line.end(), '`'), line.end());
        // Besides the header this drops the line of dashes, provided it has no space after its
        // first bar, as in "|---|---|".
        if (!inTable || line.rfind("| ", 0) != 0 || line.rfind("| status |", 0) == 0) continue;
        const std::size_t bar = line.find(" | ");
        // Keeps the length below from wrapping round: size - bar - 5 needs at least bar + 5
        // characters. For "| 3 | text |" bar is 3 and the size 12, so the status is "3" and the
        // meaning the 4 characters from position 6, without the closing " |".
        if (bar == std::string::npos || line.size() < bar + 5) continue;
        rows.emplace_back(line.substr(2, bar - 2), line.substr(bar + 3, line.size() - bar - 5));
    }
    return rows;
}

// The list is compared whole and in order, so adding a status to the help means adding it here.
// The parser reports stray lines itself.
TEST(ExitStatuses, HelpAndVersionExitZeroAndHelpEndsWithEveryStatus) {
    const RunResult help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("Usage: ffglhost"), std::string::npos) << help.output;
    const StatusRows rows = exitStatusesInHelp(help.output);
    std::vector<std::string> statuses;
    for (const auto& row : rows) statuses.push_back(row.first);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "128+N"})) << help.output;

    const RunResult version = runTool({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.output;
    // Since output begins with standard output, this also shows that the version is printed there:
    // on standard error it would come after a "\n".
    EXPECT_EQ(version.output.rfind("ffglhost ", 0), 0u) << version.output;
}

#ifdef FFGLHOST_DOCS
// docs/ffglhost.md lists the statuses --help lists, in the same words.
TEST(ExitStatuses, TheDocsTableIsTheOneHelpPrints) {
    const RunResult help = runTool({"--help"});
    const StatusRows inHelp = exitStatusesInHelp(help.output);
    const StatusRows inDocs = exitStatusesInDocs(FFGLHOST_DOCS);
    // Two empty tables would match, so a help text without the heading has to fail here.
    ASSERT_FALSE(inHelp.empty()) << help.output;
    // Fatal, because the loop indexes both lists by the same i and would read past the end of a
    // shorter docs table.
    ASSERT_EQ(inDocs.size(), inHelp.size()) << FFGLHOST_DOCS;
    for (std::size_t i = 0; i < inHelp.size(); ++i) {
        EXPECT_EQ(inDocs[i].first, inHelp[i].first);
        EXPECT_EQ(inDocs[i].second, inHelp[i].second) << "status " << inHelp[i].first;
    }
}
#endif

#ifdef _WIN32
// The preview window is for Linux so far: on Windows the command says so and fails.
TEST_F(CommandLineTest, PreviewSaysItIsNotAvailableOnWindowsYet) {
    // Status 1, a failed run: the command line itself is right, so this is not the usage status 2.
    const RunResult result = runTool({"preview", testPluginPath()});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("preview is not available on Windows yet"), std::string::npos) << result.output;
}
#endif
