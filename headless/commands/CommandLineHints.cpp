#include "headless/commands/CommandLineHints.h"

#include "headless/core/NearestName.h"

#include <CLI/CLI.hpp>

namespace ffglhost {
namespace {

// "--frames" and "-n" for each option of a command line (positional arguments have neither).
void addOptionNames(const CLI::App& commandLine, std::vector<std::string>& names) {
    for (const CLI::Option* option : commandLine.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
}

// The command chosen, if any: the last subcommand parsed.
const CLI::App* chosenCommand(const CLI::App& program) {
    const CLI::App* chosen = nullptr;
    for (const CLI::App* command : program.get_subcommands()) chosen = command;
    return chosen;
}

// The commands --help lists.
std::vector<std::string> commandNames(const CLI::App& program) {
    std::vector<std::string> names;
    for (const CLI::App* each : program.get_subcommands([](const CLI::App* app) { return !app->get_group().empty(); }))
        names.push_back(each->get_name());
    return names;
}

// "info, render, synth, check and preview".
std::string listed(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return list;
}

// What is wrong with the first argument the parser left over, or "" when it left none.
std::string leftOverArgument(const CLI::App& program, const CLI::App* command) {
    const std::vector<std::string> leftOver = program.remaining(true);
    if (leftOver.empty()) return "";
    const std::string& argument = leftOver.front();
    if (argument.size() > 1 && argument[0] == '-') {
        std::vector<std::string> options;
        addOptionNames(program, options);
        if (command) addOptionNames(*command, options);
        const std::string name = argument.substr(0, argument.find('='));
        const std::string hint = headless::didYouMean(name, options);
        return "unknown option \"" + name + "\"" + (hint.empty() ? "" : "; " + hint);
    }
    if (command) return "unexpected argument \"" + argument + "\"";  // a stray value, not a mistyped name
    const std::vector<std::string> commands = commandNames(program);
    const std::string hint = headless::didYouMean(argument, commands);
    return "unknown command \"" + argument + "\"; " + (hint.empty() ? "the commands are " + listed(commands) : hint);
}

// An option given without its value: CLI11 says "--fps: 1 required FLOAT:POSITIVE missing".
std::string missingValue(const CLI::Error& error) {
    const std::string text = error.what();
    const std::size_t colon = text.find(": ");
    if (!dynamic_cast<const CLI::ArgumentMismatch*>(&error) || colon == std::string::npos ||
        text.find(" required ", colon) == std::string::npos || text.size() < 8 ||
        text.compare(text.size() - 8, 8, " missing") != 0)
        return "";
    return text.substr(0, colon) + " needs a value";
}

// CLI11's message on one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string commandLineFailure(const CLI::App& program, const CLI::Error& error) {
    const CLI::App* command = chosenCommand(program);
    std::string problem = leftOverArgument(program, command);
    if (problem.empty() && !command && dynamic_cast<const CLI::RequiredError*>(&error))
        problem = "no command given; the commands are " + listed(commandNames(program));
    if (problem.empty()) problem = missingValue(error);
    if (problem.empty()) problem = oneLine(error.what());
    const std::string help = command ? "Run \"ffglhost " + command->get_name() + " --help\" for its options."
                                     : std::string("Run \"ffglhost --help\" for the commands and options.");
    return "ffglhost: " + problem + "\n" + help + "\n";
}

}  // namespace ffglhost
