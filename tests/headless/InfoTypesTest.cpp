// ffglhost info on the fixture with a parameter of every type: each parameter's line names
// its type as hosts read the type's number.
#include "RenderToolSupport.h"

#include <iterator>
#include <map>
#include <sstream>

using namespace headless_tests;

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Info's Type column by parameter name; the columns are where the table's heading line has them.
std::map<std::string, std::string> typeColumn(const std::string& output) {
    std::map<std::string, std::string> types;
    std::istringstream lines(output);
    std::size_t nameAt = std::string::npos, typeAt = std::string::npos, defaultAt = std::string::npos;
    for (std::string line; std::getline(lines, line);) {
        if (nameAt == std::string::npos) {
            if (line.find("#   Name") == std::string::npos) continue;
            nameAt = line.find("Name");
            typeAt = line.find("Type");
            defaultAt = line.find("Default");
            continue;
        }
        if (line.size() <= typeAt) continue;
        const std::string name = trimmed(line.substr(nameAt, line.find("  ", nameAt) - nameAt));
        types[name] = trimmed(line.substr(typeAt, defaultAt - typeAt));
    }
    return types;
}

TEST(InfoTypes, EachParameterLineNamesItsType) {
    const ToolRun run = runFfglhost({"info", allTypesPluginPath()});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const struct {
        const char* parameter;
        const char* type;
    } cases[] = {
        {"Tint Red", "red"},
        {"Tint Green", "green"},
        {"Tint Blue", "blue"},
        {"Tint Alpha", "alpha"},
        {"Glow Hue", "hue"},
        {"Glow Saturation", "saturation"},
        {"Glow Brightness", "brightness"},
        {"Glow Alpha", "alpha"},
        {"Fill With Tint", "boolean"},
        {"Flash", "event"},
        {"Centre X", "x position"},
        {"Centre Y", "y position"},
        {"Amount", "standard"},
        {"Shape", "option"},
        {"Audio Levels", "buffer"},
        {"Steps", "integer"},
        {"Picture", "file"},
        {"Caption", "text"},
        {"Shift Hue", "hue"},
    };
    const auto types = typeColumn(run.output);
    EXPECT_EQ(types.size(), std::size(cases)) << run.output;
    for (const auto& c : cases) {
        const auto found = types.find(c.parameter);
        ASSERT_NE(found, types.end()) << c.parameter << " has no line in:\n" << run.output;
        EXPECT_EQ(found->second, c.type) << c.parameter << " in:\n" << run.output;
    }
    // What else info says of them: the text defaults quoted, the option's elements, the buffer's use.
    for (const char* expected :
         {"\"picture.png\"", "\"hello\"", "options: Circle (0), Square (1), Star (2)", "FFT input"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " missing from:\n" << run.output;
}

}  // namespace
