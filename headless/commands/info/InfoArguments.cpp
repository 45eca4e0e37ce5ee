/*
 * Ties the info subcommand to runInfo(). The parser writes the plug-in path straight into
 * options_, so this object must outlive parsing; run() comes after that and adds the backend,
 * which belongs to the settings of the whole program.
 */
#include "headless/commands/info/InfoArguments.h"

#include "headless/commands/info/InfoCommand.h"

#include <CLI/CLI.hpp>

namespace ffglhost {
namespace {

class InfoArguments final : public Command {
public:
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command = program.add_subcommand("info", "print a plug-in's identity and parameters");
        command->add_option("plugin", options_.pluginPath, kPluginFileHelp)->required();
        return *command;
    }
    int run(const ProgramSettings& settings) override {
        options_.backend = settings.backend;
        return runInfo(options_);
    }

private:
    InfoOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() {
    return std::make_unique<InfoArguments>();
}

}  // namespace ffglhost
