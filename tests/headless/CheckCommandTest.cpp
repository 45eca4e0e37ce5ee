// ffglhost check run as a program: our own plug-in and the pass-through one come out clean,
// and each fault planted in a fixture (fixtures/CheckFaultPlugin.cpp) is named on the right
// line while every other line passes. The reports are read from --json, which must parse.
#include "JsonReader.h"
#include "RenderToolSupport.h"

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

    // Runs `ffglhost check --json PLUGIN` and reads the report; a report that does not parse fails the test.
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

TEST_F(CheckCommandTest, OurPluginKeepsTheContractWithoutWarnings) {
    const CheckResult result = check(tessivalinePluginPath());
    EXPECT_EQ(result.run.exitCode, 0) << result.run.all();
    expectVerdicts(result, {});
    EXPECT_EQ(result.report["plugin"]["name"].text, "Vyr Tessivaline");
    EXPECT_EQ(result.report["plugin"]["type"].text, "effect");
    EXPECT_EQ(result.report["backend"].text, "egl");
    EXPECT_EQ(result.report["summary"]["pass"].number, double(result.lines.size()));
    EXPECT_EQ(result.report["summary"]["fail"].number, 0.0);
    EXPECT_EQ(result.report["exitStatus"].number, 0.0);
    // Every parameter is described on a line of its own.
    const ReportLine* blobSource = findLine(result, "parameter 0 \"Blob_Source\"");
    ASSERT_NE(blobSource, nullptr);
    EXPECT_EQ(blobSource->section, "description");
}

TEST_F(CheckCommandTest, PassThroughPluginIsCleanInTheTextReport) {
    const ToolRun run = runFfglhost({"check", passthroughPluginPath()});
    EXPECT_EQ(run.exitCode, 0) << run.all();
    EXPECT_NE(run.output.find("Plug-in  Vyr Passthrough"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nframes\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" warn, 0 fail\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Summary: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("  fail  "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("  warn  "), std::string::npos) << run.output;
}

struct PlantedFault {
    const char* name;
    const char* plugin;
    std::map<std::string, std::string> notPassing;  // line name -> verdict
    std::string failingLine;                        // the line the fault must be named on
    std::string detail;                             // what its detail must say
};

class PlantedFaultTest : public CheckCommandTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaultTest, IsNamedOnItsOwnLine) {
    const PlantedFault& fault = GetParam();
    const CheckResult result = check(fault.plugin);
    expectVerdicts(result, fault.notPassing);
    EXPECT_EQ(result.run.exitCode, fault.failingLine.empty() ? 0 : 4) << result.run.all();
    EXPECT_EQ(result.report["exitStatus"].number, double(result.run.exitCode));
    if (fault.failingLine.empty()) return;
    const ReportLine* line = findLine(result, fault.failingLine);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->detail.find(fault.detail), std::string::npos) << line->detail;
}

const std::string kHostileNaN = "NaN parameter values";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PlantedFaultTest,
    ::testing::Values(
        PlantedFault{"none", CHECK_FAULT_NONE_PLUGIN, {}, "", ""},
        PlantedFault{"leaves_blend_on", CHECK_FAULT_LEAVES_BLEND_PLUGIN, {{"host GL state kept", "fail"}},
                     "host GL state kept", "GL_BLEND: 0 -> 1 (1x1 frame 1)"},
        PlantedFault{"leaks_a_texture_per_instance", CHECK_FAULT_LEAKS_TEXTURE_PLUGIN,
                     {{"GL objects after de-instantiation", "fail"}}, "GL objects after de-instantiation",
                     "left behind: textures +3"},
        // The calls after the crash are made by a new child and pass.
        PlantedFault{"crashes_on_a_null_range_record", CHECK_FAULT_NULL_RANGE_PLUGIN,
                     {{"null record, get range (41)", "fail"}}, "null record, get range (41)",
                     "crashed: exit status 139 (signal 11"},
        // NaN everywhere: the frames fail, and the hostile calls that look at frames warn.
        PlantedFault{"writes_nan",
                     CHECK_FAULT_NAN_OUTPUT_PLUGIN,
                     {{"finite output", "fail"},
                      {"NaN parameter values", "warn"},
                      {"+infinity parameter values", "warn"},
                      {"-infinity parameter values", "warn"}},
                     "finite output",
                     "NaN or infinity at 1x1 frame 1: 1 of 1 pixels"}),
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
