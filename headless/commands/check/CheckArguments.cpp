#include "headless/commands/check/CheckArguments.h"

#include "headless/commands/check/CheckChild.h"
#include "headless/commands/check/CheckCommand.h"

#include <CLI/CLI.hpp>

namespace ffglhost {
namespace {

class CheckArguments final : public Command {
public:
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "check", "report how a plug-in keeps the host contract (description, frames, GL state and objects, "
                     "parameters, events, resizes) and how it stands up to calls no host should make (exit "
                     "status 4: the contract is broken; 5: only robustness findings)");
        command->add_option("plugin", options_.pluginPath, kPluginFileHelp)->required();
        command->add_flag("--json", options_.json, "print the report as JSON");
        command->add_flag("-q,--quiet", options_.quiet, "show no progress on standard error");
        return *command;
    }
    // A crash in the checks made in this process (those in child processes are caught) ends
    // the check with the one-line report naming the function and what it was given.
    int run(const ProgramSettings& settings) override {
        options_.backend = settings.backend;
        return runCheck(options_);
    }

private:
    CheckOptions options_;
};

// Not shown in --help.
class CheckChildArguments final : public Command {
public:
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command = program.add_subcommand("check-child", "");
        command->group("");
        command->add_option("plugin", options_.pluginPath)->required();
        command->add_option("calls", options_.calls);
        return *command;
    }
    // The child dies of the plug-in's fault as it is, so that the check names the fault itself.
    CrashReporting crashReporting() const override { return CrashReporting::System; }
    int run(const ProgramSettings& settings) override {
        options_.backend = settings.backend;
        return runCheckChild(options_);
    }

private:
    CheckChildOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand() {
    return std::make_unique<CheckArguments>();
}

std::unique_ptr<Command> makeCheckChildCommand() {
    return std::make_unique<CheckChildArguments>();
}

}  // namespace ffglhost
