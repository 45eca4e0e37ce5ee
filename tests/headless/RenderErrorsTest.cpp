// ffglhost render's failures, as a table: each stops with a clear message and the exit status
// of its kind (2 for a setting or an option that cannot be, 1 for a run that fails), and
// leaves no output file (nor a temporary one) behind.
#include "RenderToolSupport.h"

#include <fstream>

using namespace headless_tests;

namespace {

// One run of ffglhost that must fail. The fragments in `expected` are looked for one by one in
// everything the run printed, so neither their order nor the stream they came on matters.
struct FailureCase {
    const char* name;
    int exitStatus;
    std::vector<std::string> arguments;  // "{in}", "{video}", "{out}", "{folder}" are filled in
    std::vector<std::string> expected;   // text the messages must contain
};

// Each case gets a folder of its own, filled by SetUp before the run, so a file left by one
// failure cannot hide or cause another.
class RenderErrorsTest : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        std::string reason;
        // A skip in SetUp also keeps the test body from running, so a machine without a usable
        // context reports skipped cases rather than wrong exit statuses.
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        std::string error;
        ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(32, 18), error)) << error;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // ffglhost starts. The extension looks like a video's, which leaves the contents as the
        // reason for the failure.
        std::ofstream(folder_.file("broken.mp4")) << "this is not a video, only text with a video's name\n";
        std::ofstream(folder_.file("text.so")) << "not a shared library\n";
        // A frame left by an earlier, longer render of the sequence "earlier_%04d.png".
        ASSERT_TRUE(headless::savePng(folder_.file("earlier_0002.png"), gradientImage(4, 4), error)) << error;
    }

    // Only an argument that is a placeholder as a whole is replaced. Anything else, such as
    // "Mix=2" or "result.gif", goes to the program as written, so a misspelt placeholder would
    // reach it as a file name.
    std::string fill(const std::string& argument) const {
        if (argument == "{in}") return folder_.file("in.png");
        if (argument == "{video}") return folder_.file("broken.mp4");
        // SetUp never creates this file; the MissingInput case depends on that.
        if (argument == "{missing}") return folder_.file("absent.mov");
        // No file of this name exists before the run, so an output that was started and left
        // behind shows up as a new entry in the folder.
        if (argument == "{out}") return folder_.file("result.mp4");
        if (argument == "{sequence}") return folder_.file("result_%04d.png");
        if (argument == "{sheet}") return folder_.file("sheet.png");
        if (argument == "{text}") return folder_.file("text.so");
        if (argument == "{earlier}") return folder_.file("earlier_%04d.png");
        return argument;
    }

    ScratchFolder folder_;
};

TEST_P(RenderErrorsTest, StopsWithAClearMessageAndNoOutput) {
    const FailureCase& failure = GetParam();
    // Listed after SetUp and before the run, because the folder already holds the inputs and the
    // earlier frame. Comparing the whole listing afterwards catches a temporary file under
    // whatever name it was given.
    const std::vector<std::string> before = filesIn(folder_.path());
    std::vector<std::string> arguments;
    for (const auto& argument : failure.arguments) arguments.push_back(fill(argument));
    const ToolRun run = runFfglhost(arguments);
    EXPECT_EQ(run.exitCode, failure.exitStatus) << run.all();
    for (const auto& text : failure.expected)
        EXPECT_NE(run.all().find(text), std::string::npos) << "\"" << text << "\" missing from:\n" << run.all();
    EXPECT_EQ(filesIn(folder_.path()), before);
}

// Keyframes are written VALUE:TIME, so "1:5x" is the value 1 at a malformed time, while "1.5:2" is
// the value 1.5 at time 2 and breaks the range 0 to 1. Positions in a chain count from 1, so "3:"
// is past the end of two plug-ins. Some rows ask for a contact sheet as well, so that the folder
// check covers that second output. OutputExists names the input as its own output, which must be
// refused before anything is written.
const FailureCase kFailures[] = {
    {"MissingInput", 1,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{missing}", "-o", "{out}"},
     {"absent.mov", "does not exist"}},
    {"UnreadableVideo", 1,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{video}", "-o", "{out}"},
     {"cannot read", "broken.mp4", "ffprobe"}},
    {"UnknownParameter", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{out}", "--sheet", "{sheet}", "--set", "Sharpness=2"},
     {"unknown parameter \"Sharpness\"", "valid parameters", "\"Background\""}},
    {"UnknownOptionLabel", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{sequence}", "--set", "Background=Purple"},
     {"unknown option \"Purple\"", "Transparent (0), White (1), Source (2)"}},
    {"MalformedKeyframe", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Skeleton=0:0,1:5x"},
     {"malformed keyframe time \"5x\"", "VALUE:TIME"}},
    {"KeyframeValueOutOfWords", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Skeleton=0:0,lots:5s"},
     {"\"lots\"", "not a number"}},
    {"NotAPlugin", 1,
     {"render", "{text}", "-i", "{in}", "-o", "{out}"},
     {"text.so"}},
    {"SharedLibraryWithoutPlugMain", 1,
     {"render", HEADLESS_NO_ENTRY_PLUGIN, "-i", "{in}", "-o", "{out}"},
     {"no plugMain"}},
    {"InstantiationFails", 1,
     {"render", VYR_BROKEN_SHADER_PLUGIN, "-i", "{in}", "-o", "{out}", "--sheet", "{sheet}"},
     {"refused to instantiate", "the plug-in said:", "Fragment Shader error", "--gl glx"}},
    {"ValueOutsideItsRange", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Mix=2"},
     {"value \"2\" for parameter \"Mix\" is outside its range, 0 to 1", "--allow-out-of-range"}},
    {"KeyframeOutsideItsRange", 2,
     {"render", VYR_TESSIVALINE_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Mix=0:0,1.5:2"},
     {"keyframe \"1.5:2\"", "outside its range, 0 to 1"}},
    // Chains: a name two plug-ins have, a position past the chain, a name neither has.
    {"NameInSeveralPluginsOfTheChain", 2,
     {"render", HEADLESS_TEST_PLUGIN, HEADLESS_TEST_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Red=0.5"},
     {"parameter \"Red\" is in more than one plug-in of the chain: 1 (", "and 2 (", "--set N:Red=0.5"}},
    {"PositionPastTheChain", 2,
     {"render", HEADLESS_TEST_PLUGIN, VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "3:Red=0.5"},
     {"--set 3:Red=0.5: there is no plug-in 3; the chain has 2", "2 (Vyr Passthrough)"}},
    {"NameNoPluginOfTheChainHas", 2,
     {"render", HEADLESS_TEST_PLUGIN, VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "{out}", "--set", "Blue=1"},
     {"unknown parameter \"Blue\": no plug-in of the chain has it", "of 1 (", "\"Red\"", "of 2 (Vyr Passthrough)"}},
    // Files already there are not written over without -y.
    {"OutputExists", 1,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "{in}"},
     {"output", "in.png exists; give -y (--overwrite) to replace it"}},
    {"SequenceFrameExists", 1,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "{earlier}"},
     {"would replace 1 file there already (", "earlier_0002.png", "-y (--overwrite)"}},
    {"ContactSheetExists", 1,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "{out}", "--sheet", "{in}"},
     {"contact sheet", "in.png exists"}},
    {"UnknownOutputExtension", 2,
     {"render", VYR_PASSTHROUGH_PLUGIN, "-i", "{in}", "-o", "result.gif"},
     {"valid extensions", ".mov"}},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RenderErrorsTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
