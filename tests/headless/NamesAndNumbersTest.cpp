// Messages about mistyped names and the numbers in messages: the nearest valid name is
// suggested when one is near (as git does), the valid ones listed when none is; every number
// is the shortest text that reads back as the same value. Tables of typed names and of the
// messages they give, in-process and from ffglhost run as a program.
#include "HeadlessTestSupport.h"

#include "headless/core/NearestName.h"
#include "headless/core/ParameterTable.h"
#include "headless/core/PluginLibrary.h"
#include "headless/core/ShortestNumber.h"
#include "headless/os/ChildProcess.h"

using namespace headless_tests;

namespace {

// The float and double overloads must stay apart. 0.1f widened to double would need
// "0.10000000149011612" to read back as itself, while as a float "0.1" is enough.
TEST(ShortestNumber, ReadsBackAsTheSameValueInTheFewestDigits) {
    // The rows choose between notations by length: "1e+06" is shorter than "1000000", but
    // "16777216" is shorter than its exponent form. One third needs all eight digits, because
    // "0.3333333" reads back as the neighbouring float.
    const std::pair<float, const char*> floats[] = {
        {0.0f, "0"},          {0.5f, "0.5"},    {0.02f, "0.02"},        {1e-06f, "1e-06"},  {0.1f, "0.1"},
        {100.0f, "100"},      {-2.5f, "-2.5"},  {1.0f / 3.0f, "0.33333334"}, {1e6f, "1e+06"}, {29.97003f, "29.97003"},
        {16777216.0f, "16777216"},
    };
    for (const auto& [value, text] : floats) {
        EXPECT_EQ(headless::shortestNumber(value), text);
        // Exact equality is meant here: text that is off by even the last bit of the float has
        // failed, so a tolerance would defeat the check.
        EXPECT_EQ(std::strtof(headless::shortestNumber(value).c_str(), nullptr), value);
    }
    // Passed as a double, the 30000/1001 frame rate needs sixteen digits, where seven were enough
    // for the float in the table.
    EXPECT_EQ(headless::shortestNumber(30000.0 / 1001.0), "29.97002997002997");
    EXPECT_EQ(headless::shortestNumber(25.0), "25");
    EXPECT_EQ(headless::shortestNumber(0.1), "0.1");
}

struct TypedName {
    const char* typed;
    const char* answer;  // didYouMean's
};

TEST(NearestName, SuggestsOnlyWhatIsNear) {
    // "Mode" and "Mood" are both one letter away from "Mod", which makes the tie; the answer names
    // them in the order of this list. "Red Level" covers a name with a space in it.
    const std::vector<std::string> valid = {"Threshold", "Mode", "Mood", "Background", "Skeleton", "Red Level"};
    const TypedName cases[] = {
        {"Treshold", "did you mean \"Threshold\"?"},          // a letter left out
        {"threshhold", "did you mean \"Threshold\"?"},        // one too many, another case
        {"Thresohld", "did you mean \"Threshold\"?"},         // two swapped
        {"Thres", "did you mean \"Threshold\"?"},             // the start of it
        {"Mdoe", "did you mean \"Mode\"?"},                   // swapped
        {"Mod", "did you mean \"Mode\" or \"Mood\"?"},         // as near to both
        {"Backgruond", "did you mean \"Background\"?"},
        {"red levl", "did you mean \"Red Level\"?"},
        {"Green", ""},                                         // nothing near: no suggestion
        {"Blur", ""},
        {"x", ""},
    };
    for (const auto& name : cases) EXPECT_EQ(headless::didYouMean(name.typed, valid), name.answer) << name.typed;
}

// Takes the parameters the test plug-in really describes and adds what the messages need: a
// display name that differs from the name, and a range with awkward bounds.
headless::ParameterTable testPluginTable() {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    EXPECT_TRUE(library) << error;
    // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded above and
    // an empty table ends the work before the null library is used.
    if (!library) return {};
    auto parameters = library->describeParameters();
    // Only the display name changes, so the first parameter answers to two names: the cases expect
    // "Redd" to lead to "Red" and "red levle" to "Red Level". The plug-in must describe at least
    // one parameter for this line to be valid.
    parameters[0].displayName = "Red Level";
    headless::ParameterDescription threshold;
    threshold.name = "Threshold";
    // Read before the push_back, the size is the position the new entry will take: after four
    // parameters, index 4.
    threshold.index = FFUInt32(parameters.size());
    threshold.type = FF_TYPE_STANDARD;
    threshold.hasRange = true;
    // These bounds show whether messages print floats in their shortest form: 0.02f widened to
    // double would come out as 0.019999999552965164.
    threshold.min = 1e-06f;
    threshold.max = 0.02f;
    parameters.push_back(threshold);
    return headless::ParameterTable(std::move(parameters));
}

struct SettingMessage {
    const char* setting;
    const char* error;  // all of it; "LIST" stands for the list of valid parameters
};

TEST(ParameterTable, MessagesForMistypedNamesAndValues) {
    const auto table = testPluginTable();
    // Taken from the table itself, so the expected text follows the plug-in's parameters when they
    // change.
    const std::string list = "valid parameters: " + table.listNames();
    const SettingMessage cases[] = {
        {"Treshold=0.01", "unknown parameter \"Treshold\"; did you mean \"Threshold\"?"},
        {"Redd=1", "unknown parameter \"Redd\"; did you mean \"Red\"?"},
        {"red levle=1", "unknown parameter \"red levle\"; did you mean \"Red Level\"?"},
        {"Mdoe=Copy", "unknown parameter \"Mdoe\"; did you mean \"Mode\"?"},
        {"Green=1", "unknown parameter \"Green\"; LIST"},
        {"Mode=Coyp", "unknown option \"Coyp\" for parameter \"Mode\"; did you mean \"Copy\"?"},
        {"Mode=Blur", "unknown option \"Blur\" for parameter \"Mode\"; valid options: Clear (0), Copy (1), Whole Texture (2)"},
        {"Red=lots", "value \"lots\" for parameter \"Red\" is not a number (range 0 to 1)"},
        {"Red=2", "value \"2\" for parameter \"Red\" is outside its range, 0 to 1 (--allow-out-of-range hands it on as it is)"},
        {"Threshold=0.5", "value \"0.5\" for parameter \"Threshold\" is outside its range, 1e-06 to 0.02 "
                          "(--allow-out-of-range hands it on as it is)"},
        {"Threshold=lots", "value \"lots\" for parameter \"Threshold\" is not a number (range 1e-06 to 0.02)"},
    };
    for (const auto& test : cases) {
        // Both are new for each case, so a message from the case before cannot pass for this
        // one's.
        headless::ParameterAssignment assignment;
        std::string error;
        EXPECT_FALSE(table.resolve(test.setting, assignment, error)) << test.setting;
        std::string expected = test.error;
        // Only the first "LIST" is replaced, and the match is by case. Of the rows only the one
        // for "Green" has it, as nothing valid is near that name.
        if (const auto at = expected.find("LIST"); at != std::string::npos) expected.replace(at, 4, list);
        EXPECT_EQ(error, expected) << test.setting;
    }
}

struct CommandLineMessage {
    std::vector<std::string> arguments;  // after the program; "PLUGIN" stands for the test plug-in
    const char* message;                 // a line standard error must have
};

TEST(CommandLine, SuggestsTheNearestCommandOptionOrFlag) {
    const CommandLineMessage cases[] = {
        {{"rendr", "PLUGIN"}, "unknown command \"rendr\"; did you mean \"render\"?"},
        {{"inof", "PLUGIN"}, "unknown command \"inof\"; did you mean \"info\"?"},
        {{"render", "PLUGIN", "-o", "x.png", "--frams", "3"}, "unknown option \"--frams\"; did you mean \"--frames\"?"},
        {{"render", "PLUGIN", "-o", "x.png", "--overwirte"}, "unknown option \"--overwirte\"; did you mean \"--overwrite\"?"},
        {{"render", "PLUGIN", "-o", "x.png", "--no-audi"}, "unknown option \"--no-audi\"; did you mean \"--no-audio\"?"},
        {{"check", "PLUGIN", "--jsn"}, "unknown option \"--jsn\"; did you mean \"--json\"?"},
        {{"render", "PLUGIN", "-o", "x.png", "--zzzz"}, "ffglhost: unknown option \"--zzzz\""},
    };
    for (const auto& test : cases) {
        std::vector<std::string> command = {ffglhostPath()};
        // An argument is replaced only when it is "PLUGIN" as a whole.
        for (const auto& argument : test.arguments) command.push_back(argument == "PLUGIN" ? testPluginPath() : argument);
        std::string error;
        auto tool = ffglhost::ChildProcess::start(command, ffglhost::readingItsOutput(), error);
        ASSERT_TRUE(tool) << error;
        // Standard output is read to its end before the wait, since a child blocked on a full pipe
        // would never exit.
        tool->readAll();
        EXPECT_EQ(tool->wait(), 2);
        const std::string errors = tool->errorOutput();
        EXPECT_NE(errors.find(test.message), std::string::npos) << test.arguments[0] << ":\n" << errors;
        // The search above also succeeds when a suggestion follows the expected text, so a row
        // without one, such as "--zzzz", needs its absence checked separately.
        if (std::string(test.message).find("did you mean") == std::string::npos) {
            EXPECT_EQ(errors.find("did you mean"), std::string::npos) << errors;
        }
    }
}

}  // namespace
