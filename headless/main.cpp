// ffglhost: runs FFGL 2 plug-ins without a screen or a GPU.
//   ffglhost info PLUGIN
//   ffglhost render PLUGIN --input in.mov --output out.mp4 [--set NAME=VALUE ...] [--sheet sheet.png]
//   ffglhost synth --output people.mov [--people 3] [--seed 1]
//   ffglhost check PLUGIN [--json]
//   ffglhost preview PLUGIN [-i in.mov] [--set NAME=VALUE ...]
//   ffglhost --version
//
// Each command lives in a folder of its own under commands/ and is one line of kCommands. A line
// the parser rejects ends here with kUsageExitStatus; every status is in session/ExitStatus.h.
#include "headless/commands/Command.h"
#include "headless/commands/CommandLineHints.h"
#include "headless/commands/check/CheckArguments.h"
#include "headless/commands/info/InfoArguments.h"
#include "headless/commands/preview/PreviewArguments.h"
#include "headless/commands/render/RenderArguments.h"
#include "headless/commands/synth/SynthArguments.h"
#include "headless/os/InterruptFlag.h"
#include "headless/os/ProgramArguments.h"
#include "headless/session/CrashReport.h"
#include "headless/session/ExitStatus.h"
#include "VyrVersion.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace ffglhost;

// In the order --help lists them.
constexpr std::unique_ptr<Command> (*kCommands[])() = {
    makeInfoCommand, makeRenderCommand, makeSynthCommand, makeCheckCommand, makePreviewCommand,
    makeCheckChildCommand,
};

#ifdef _WIN32
constexpr const char* kContextsInBrief = "a WGL context on a hidden window";
#else
constexpr const char* kContextsInBrief = "EGL on Mesa, or GLX on an X display";
#endif

const char* backendNote(headless::GlBackend backend) {
    switch (backend) {
        case headless::GlBackend::Egl: return "surfaceless";
        case headless::GlBackend::Glx: return "needs DISPLAY";
        case headless::GlBackend::Wgl: return "a hidden window";
    }
    return "";
}

// "egl (surfaceless, default) or glx (needs DISPLAY)": this system's backends.
std::string backendHelp() {
    const std::vector<headless::GlBackend> backends = headless::systemGlBackends();
    std::string help;
    for (std::size_t i = 0; i < backends.size(); ++i) {
        if (i > 0) help += i + 1 == backends.size() ? " or " : ", ";
        help += std::string(headless::glBackendName(backends[i])) + " (" + backendNote(backends[i]);
        if (backends[i] == headless::defaultGlBackend()) help += ", default";
        help += ")";
    }
    return help;
}

void addBackendOption(CLI::App& app, std::string& backendName) {
    std::vector<std::string> backendNames;
    for (headless::GlBackend backend : headless::systemGlBackends())
        backendNames.push_back(headless::glBackendName(backend));
    app.add_option("--gl", backendName, "OpenGL context backend: " + backendHelp())->check(CLI::IsMember(backendNames));
}

void reportCrashesFor(const Command& command, headless::GlBackend backend) {
    switch (command.crashReporting()) {
        case CrashReporting::OneLine: reportPluginCrashes(backend, true); break;
        case CrashReporting::OneLineWithoutBackends: reportPluginCrashes(backend, false); break;
        case CrashReporting::System: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    CLI::App app{std::string("ffglhost: load an FFGL 2 plug-in headlessly (") + kContextsInBrief +
                 "), describe it, render pictures and videos through it, and generate test footage",
                 "ffglhost"};
    app.footer(exitStatusTable());
    app.set_version_flag("--version", "ffglhost " VYR_VERSION_TEXT, "print the version (the plug-ins') and exit");
    app.require_subcommand(1);
    app.fallthrough();  // --gl may also follow the subcommand
    std::string backendName = headless::glBackendName(headless::defaultGlBackend());
    addBackendOption(app, backendName);

    std::vector<std::unique_ptr<Command>> commands;
    std::vector<CLI::App*> commandLines;
    for (const auto make : kCommands) {
        commands.push_back(make());
        commandLines.push_back(&commands.back()->addTo(app));
    }
    try {
        app.parse(arguments.count(), arguments.values());
    } catch (const CLI::ParseError& problem) {
        // --help and --version end here too, with status 0; CLI11's own codes go no further.
        if (problem.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(problem);
        std::cerr << commandLineFailure(app, problem);
        return kUsageExitStatus;
    }

    ProgramSettings settings;
    if (arguments.count() > 0) settings.program = arguments.values()[0];
    headless::parseGlBackend(backendName, settings.backend);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!*commandLines[i]) continue;
        reportCrashesFor(*commands[i], settings.backend);
        watchForInterrupts(commands[i]->stopsWhenInterrupted() ? InterruptResponse::Flag : InterruptResponse::AtOnce);
        return commands[i]->run(settings);
    }
    return kUsageExitStatus;  // require_subcommand(1) lets no line through without one
}
