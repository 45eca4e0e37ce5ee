// A command of ffglhost (`info`, `render`, ...): it adds itself and its options to the
// program's command line, and runs once the line is parsed. main.cpp keeps the table of
// commands; a new command is a folder here with a Command of its own and a line in that table.
#pragma once

#include "headless/gl/GlContext.h"

#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace ffglhost {

// What the program settles before any command runs.
struct ProgramSettings {
    std::string program = "ffglhost";  // as started (argv[0])
    headless::GlBackend backend = headless::defaultGlBackend();  // --gl
};

// What a plug-in's crash gives while the command runs (see session/CrashReport).
enum class CrashReporting {
    OneLine,                 // the one-line report, with the hint to try the other backend
    OneLineWithoutBackends,  // the same without that hint: the command has no --gl choice
    System,                  // left to the system, so that a parent process sees the fault itself
};

class Command {
public:
    virtual ~Command() = default;
    // Adds the subcommand and its options, which fill this object when the line is parsed.
    virtual CLI::App& addTo(CLI::App& program) = 0;
    virtual CrashReporting crashReporting() const { return CrashReporting::OneLine; }
    // Whether run() checks interruptRequested() and stops by itself, deleting what it left
    // unfinished; otherwise an interrupt ends the process at once (see os/InterruptFlag.h).
    virtual bool stopsWhenInterrupted() const { return false; }
    // The process's exit status.
    virtual int run(const ProgramSettings& settings) = 0;
};

#ifdef _WIN32
constexpr const char* kPluginFileHelp = "plug-in file (.dll)";
constexpr const char* kPluginChainHelp =
    "plug-in files (.dll) in order: each takes the previous one's output (a mixer also the next --input)";
#else
constexpr const char* kPluginFileHelp = "plug-in file (.so)";
constexpr const char* kPluginChainHelp =
    "plug-in files (.so) in order: each takes the previous one's output (a mixer also the next --input)";
#endif

}  // namespace ffglhost
