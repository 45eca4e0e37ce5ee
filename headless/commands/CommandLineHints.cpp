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

// A suggestion for the first argument left over that is near a valid name, or "".
std::string suggestion(const CLI::App& program) {
    const CLI::App* command = chosenCommand(program);
    std::vector<std::string> options;
    addOptionNames(program, options);
    if (command) addOptionNames(*command, options);
    std::vector<std::string> commands;
    for (const CLI::App* each : program.get_subcommands([](const CLI::App* app) { return !app->get_group().empty(); }))
        commands.push_back(each->get_name());
    for (const std::string& argument : program.remaining(true)) {
        const bool option = argument.size() > 1 && argument[0] == '-';
        if (!option && command) continue;  // a stray value, not a mistyped name
        const std::string name = option ? argument.substr(0, argument.find('=')) : argument;
        const std::string hint = headless::didYouMean(name, option ? options : commands);
        if (!hint.empty()) return (option ? "unknown option \"" : "unknown command \"") + name + "\"; " + hint;
    }
    return "";
}

}  // namespace

std::string commandLineFailure(const CLI::App* program, const CLI::Error& error) {
    std::string text = error.what();
    if (program) {
        const CLI::App* top = program;
        while (top->get_parent()) top = top->get_parent();
        if (const std::string hint = suggestion(*top); !hint.empty()) text += "\n" + hint;
    }
    return text + "\nRun with --help for more information.\n";
}

}  // namespace ffglhost
