// ffglhost check run as a program: our own plug-ins and the pass-through one come out clean,
// and each fault planted in a fixture (fixtures/CheckFaultPlugin.cpp) is named on the right
// line, in the right section and with the right exit status, while every other line passes.
// The reports are read from --json, which must parse.
#include "JsonReader.h"
#include "RenderToolSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace headless_tests;

namespace {

struct ReportLine {
    std::string section;
    std::string name;
    std::string verdict;
    std::string detail;
};

struct CheckResult {
    ToolRun run;
    JsonValue report;
    std::vector<ReportLine> lines;
};

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
    }

    // Runs `ffglhost check --json PLUGIN` as a user does, with no variable set (Vyr Alpha spreads
    // its programs over its first frames, as in a live host), and reads the report; a report
    // that does not parse fails the test.
    static CheckResult check(const std::string& plugin) {
        CheckResult result;
        result.run = runFfglhost({"check", "--json", plugin});
        std::string error;
        EXPECT_TRUE(JsonReader::parse(result.run.output, result.report, error)) << error << "\n" << result.run.all();
        for (const JsonValue& item : result.report["checks"].items)
            result.lines.push_back({item["section"].text, item["name"].text, item["verdict"].text, item["detail"].text});
        return result;
    }
};

// Every line not listed passes; the listed ones have the verdict given.
void expectVerdicts(const CheckResult& result, const std::map<std::string, std::string>& notPassing) {
    ASSERT_FALSE(result.lines.empty()) << result.run.all();
    std::map<std::string, bool> seen;
    for (const ReportLine& line : result.lines) {
        const auto expected = notPassing.find(line.name);
        const std::string verdict = expected == notPassing.end() ? "pass" : expected->second;
        EXPECT_EQ(line.verdict, verdict) << line.section << " / " << line.name << ": " << line.detail;
        seen[line.name] = true;
    }
    for (const auto& [name, verdict] : notPassing) EXPECT_TRUE(seen[name]) << "no line named " << name;
}

const ReportLine* findLine(const CheckResult& result, const std::string& name) {
    for (const ReportLine& line : result.lines)
        if (line.name == name) return &line;
    return nullptr;
}

// The calls no host should make, by the start of their line's name; every other line is the
// host contract's.
bool isRobustnessLine(const std::string& name) {
    for (const char* start : {"null record, ", "parameter index past the end, ", "NaN parameter values",
                              "+infinity parameter values", "-infinity parameter values",
                              "instances and resizes at changing sizes"})
        if (name.rfind(start, 0) == 0) return true;
    return false;
}

// The warm-up the steady-frame line names: "a warm-up of 6 frames (0.18 s: textures +101, ...)",
// or "no warm-up" for a plug-in that makes every object before its first frame.
struct WarmUp {
    bool found = false;
    int frames = 0;
    double seconds = 0.0;
    std::string made;
};

WarmUp warmUpIn(const std::string& detail) {
    WarmUp warmUp;
    const std::string start = "a warm-up of ";
    const std::size_t at = detail.find(start);
    if (at == std::string::npos) return warmUp;
    const char* text = detail.c_str() + at + start.size();
    warmUp.frames = std::atoi(text);
    const char* figures = std::strchr(text, '(');
    char made[256] = {};
    warmUp.found = figures && std::sscanf(figures, "(%lf s: %255[^)])", &warmUp.seconds, made) >= 1;
    warmUp.made = made;
    return warmUp;
}

// A plug-in of ours and the fewest frames its warm-up takes: Vyr Alpha links its programs a
// slice of time per frame and makes each part when its programs are ready, a warm-up of several
// frames, which the check waits out; Vyr Tessivaline makes its targets in its first frame; the
// fixture makes everything when instantiated.
struct OurPlugin {
    const char* path;
    int fewestWarmUpFrames;
};

class OurPluginTest : public CheckCommandTest, public ::testing::WithParamInterface<OurPlugin> {};

TEST_P(OurPluginTest, KeepsTheContractAndStandsUpToEveryRobustnessCall) {
    const CheckResult result = check(GetParam().path);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.all();
    expectVerdicts(result, {});
    EXPECT_EQ(result.report["plugin"]["type"].text, "effect");
    EXPECT_EQ(result.report["backend"].text, "egl");
    EXPECT_EQ(result.report["summary"]["warn"].number, 0.0);
    EXPECT_EQ(result.report["summary"]["pass"].number, double(result.lines.size()));
    EXPECT_EQ(result.report["exitStatus"].number, 0.0);
    for (const ReportLine& line : result.lines)
        EXPECT_EQ(line.section, isRobustnessLine(line.name) ? "robustness" : "host contract") << line.name;
    for (const char* contract : {"parameter round trips (functions 8, 9)", "events (function 46)", "resize (function 23)",
                                 "de-instantiate without a frame"})
        EXPECT_NE(findLine(result, contract), nullptr) << contract;

    const ReportLine* steady = findLine(result, "GL objects in steady frames");
    ASSERT_NE(steady, nullptr);
    EXPECT_EQ(steady->detail.rfind("none made in 20 frames after ", 0), 0u) << steady->detail;
    const WarmUp warmUp = warmUpIn(steady->detail);
    if (GetParam().fewestWarmUpFrames == 0) {
        EXPECT_NE(steady->detail.find("after no warm-up"), std::string::npos) << steady->detail;
        return;
    }
    ASSERT_TRUE(warmUp.found) << steady->detail;
    EXPECT_GE(warmUp.frames, GetParam().fewestWarmUpFrames) << steady->detail;
    EXPECT_NE(warmUp.made.find("textures +"), std::string::npos) << steady->detail;
}

// Our two plug-ins, and the fixture that declares a parameter of every type: colours, positions,
// integers, options, text, a file and a buffer each described, round-tripped and pressed.
INSTANTIATE_TEST_SUITE_P(Ours, OurPluginTest,
                         ::testing::Values(OurPlugin{VYR_TESSIVALINE_PLUGIN, 1}, OurPlugin{VYR_ALPHA_PLUGIN, 2},
                                           OurPlugin{HEADLESS_ALL_TYPES_PLUGIN, 0}));

// A warm-up with the gaps of links finishing on a driver's threads (fixtures/CheckFaultPlugin.cpp):
// five frames of 250 ms without a new object, then the last one 0.6 s after the one before,
// many fast frames later. Neither gap is taken for steady frames; the warm-up is named to its
// end, the last of its three textures.
TEST_F(CheckCommandTest, AWarmUpWithGapsIsWaitedOutAndNamed) {
    const CheckResult result = check(CHECK_FAULT_WARMS_UP_PLUGIN);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.all();
    expectVerdicts(result, {});
    const ReportLine* steady = findLine(result, "GL objects in steady frames");
    ASSERT_NE(steady, nullptr);
    const WarmUp warmUp = warmUpIn(steady->detail);
    ASSERT_TRUE(warmUp.found) << steady->detail;
    EXPECT_GT(warmUp.frames, 7) << steady->detail;
    EXPECT_GE(warmUp.seconds, 5 * 0.25 + 0.6) << steady->detail;
    EXPECT_EQ(warmUp.made, "textures +3") << steady->detail;
}

TEST_F(CheckCommandTest, EveryParameterIsDescribedOnALineOfItsOwn) {
    const CheckResult result = check(tessivalinePluginPath());
    EXPECT_EQ(result.report["plugin"]["name"].text, "Vyr Tessivaline");
    const ReportLine* blobSource = findLine(result, "parameter 0 \"Blob_Source\"");
    ASSERT_NE(blobSource, nullptr);
    EXPECT_EQ(blobSource->section, "host contract");
    EXPECT_EQ(blobSource->detail, "option, 3 elements, shown as \"Blob Source\"");
}

TEST_F(CheckCommandTest, PassThroughPluginIsCleanInTheTextReport) {
    const ToolRun run = runFfglhost({"check", passthroughPluginPath()});
    EXPECT_EQ(run.exitCode, 0) << run.all();
    EXPECT_NE(run.output.find("Plug-in  Vyr Passthrough"), std::string::npos) << run.output;
    const std::size_t contract = run.output.find("\nhost contract\n");
    const std::size_t robustness = run.output.find("\nrobustness\n");
    EXPECT_NE(contract, std::string::npos) << run.output;
    EXPECT_NE(robustness, std::string::npos) << run.output;
    EXPECT_LT(contract, robustness) << run.output;
    EXPECT_NE(run.output.find(" warn, 0 fail\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Summary: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The host contract holds, and the plug-in stands up to every robustness call.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("  fail  "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("  warn  "), std::string::npos) << run.output;
}

// Standard error tells what the check is doing, step by step and instance by instance (each a
// line of its own when it is not a terminal); standard output holds the report alone, and -q
// leaves standard error empty.
TEST_F(CheckCommandTest, ShowsItsProgressOnStandardError) {
    const ToolRun run = runFfglhost({"check", CHECK_FAULT_NONE_PLUGIN});
    EXPECT_EQ(run.exitCode, 0) << run.all();
    for (const char* step : {"check: host contract: description and parameters\n",
                             "check: host contract: frames at 1x1, instance 1 of 3\n",
                             "check: host contract: frames at 333x77 (input padded to 336x80), instance 3 of 3\n",
                             "check: host contract: de-instantiate without a frame\n",
                             "check: robustness 1 of 18: null record, instantiate (18)\n",
                             "check: robustness 18 of 18: instances and resizes at changing sizes"})
        EXPECT_NE(run.errors.find(step), std::string::npos) << step << "\n" << run.errors;
    EXPECT_EQ(run.output.find("check: "), std::string::npos) << run.output;

    const ToolRun quiet = runFfglhost({"check", "-q", CHECK_FAULT_NONE_PLUGIN});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.all();
    EXPECT_EQ(quiet.errors, "");
}

struct PlantedFault {
    const char* name;
    const char* plugin;
    std::map<std::string, std::string> notPassing;  // line name -> verdict
    std::string failingLine;                        // the line the fault must be named on
    std::string detail;                             // what its detail must say
    int exitCode;                                   // 4: contract broken; 5: robustness findings only
};

class PlantedFaultTest : public CheckCommandTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaultTest, IsNamedOnItsOwnLine) {
    const PlantedFault& fault = GetParam();
    const CheckResult result = check(fault.plugin);
    expectVerdicts(result, fault.notPassing);
    EXPECT_EQ(result.run.exitCode, fault.exitCode) << result.run.all();
    EXPECT_EQ(result.report["exitStatus"].number, double(result.run.exitCode));
    if (fault.failingLine.empty()) return;
    const ReportLine* line = findLine(result, fault.failingLine);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->detail.find(fault.detail), std::string::npos) << line->detail;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PlantedFaultTest,
    ::testing::Values(
        PlantedFault{"none", CHECK_FAULT_NONE_PLUGIN, {}, "", "", 0},
        PlantedFault{"leaves_blend_on", CHECK_FAULT_LEAVES_BLEND_PLUGIN, {{"host GL state kept", "fail"}},
                     "host GL state kept", "GL_BLEND: 0 -> 1 (1x1 frame 1)", 4},
        PlantedFault{"leaks_a_texture_per_instance", CHECK_FAULT_LEAKS_TEXTURE_PLUGIN,
                     {{"GL objects after de-instantiation", "fail"}}, "GL objects after de-instantiation",
                     "left behind: textures +3", 4},
        PlantedFault{"reads_back_another_value", CHECK_FAULT_ROUND_TRIP_PLUGIN,
                     {{"parameter round trips (functions 8, 9)", "fail"}}, "parameter round trips (functions 8, 9)",
                     "parameter 0 \"Level\": set 1, read 0.5", 4},
        // Crashes only on calls no host makes: the contract holds. The calls after the crash are
        // made by a new child and pass.
        PlantedFault{"crashes_on_a_null_range_record", CHECK_FAULT_NULL_RANGE_PLUGIN,
                     {{"null record, get range (41)", "fail"}}, "null record, get range (41)",
                     "crashed in FF_GET_RANGE (function 41), given a null record: exit status 139 (signal 11", 5},
        PlantedFault{"crashes_on_a_parameter_index_past_the_end", CHECK_FAULT_SET_PAST_END_PLUGIN,
                     {{"parameter index past the end, instance", "fail"}}, "parameter index past the end, instance",
                     "crashed in FF_SET_PARAMETER (function 8), given index 1, value 0.5: exit status 139", 5},
        // NaN everywhere: the frames fail, and the robustness calls that look at frames warn.
        PlantedFault{"writes_nan",
                     CHECK_FAULT_NAN_OUTPUT_PLUGIN,
                     {{"finite output", "fail"},
                      {"NaN parameter values", "warn"},
                      {"+infinity parameter values", "warn"},
                      {"-infinity parameter values", "warn"}},
                     "finite output",
                     "NaN or infinity at 1x1 frame 1: 1 of 1 pixels", 4},
        // Objects made in every frame are a warm-up that never ends.
        PlantedFault{"makes_a_texture_every_frame", CHECK_FAULT_GROWS_PLUGIN, {{"GL objects in steady frames", "fail"}},
                     "GL objects in steady frames", "no end to the warm-up within 600 frames (", 4}),
    [](const ::testing::TestParamInfo<PlantedFault>& info) { return std::string(info.param.name); });

TEST_F(CheckCommandTest, APlugInThatCannotBeLoadedIsAnErrorNotAReport) {
    const ToolRun run = runFfglhost({"check", noEntryPluginPath()});
    EXPECT_EQ(run.exitCode, 1) << run.all();
    EXPECT_NE(run.errors.find("exports no plugMain"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.output.empty()) << run.output;
}

TEST_F(CheckCommandTest, HelpShowsCheckButNotItsChildMode) {
    const ToolRun run = runFfglhost({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.all();
    EXPECT_NE(run.output.find("check"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("check-child"), std::string::npos) << run.output;
}

}  // namespace
