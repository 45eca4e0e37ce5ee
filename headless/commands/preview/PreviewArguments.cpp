/*
 * Declares the "preview" subcommand's options, gathers their values in one PreviewOptions and
 * starts the preview with it. Registration and use are separate steps: addTo binds options to
 * members by reference, CLI11 writes into those members while it parses, and run reads them
 * afterwards. The object therefore has to stay alive, at the same address, from addTo until run
 * returns.
 */
#include "headless/commands/preview/PreviewArguments.h"

#include "headless/commands/OptionChecks.h"
#include "headless/commands/preview/PreviewCommand.h"

#include <CLI/CLI.hpp>

namespace ffglhost {
namespace {

class PreviewArguments final : public Command {
public:
    // The returned subcommand belongs to program, so the reference is valid only as long as
    // program exists.
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "preview", "open a window that plays an input through a plug-in live, with its parameters as controls "
                       "(Linux; keys: Space play/pause, Right step, S save PNG, R record, Esc quit)");
        addPlayback(*command);
        addSession(*command);
        return *command;
    }
    // The plug-ins run in the window's context, whatever --gl says.
    CrashReporting crashReporting() const override { return CrashReporting::OneLineWithoutBackends; }
    bool stopsWhenInterrupted() const override { return true; }
    int run(const ProgramSettings& settings) override {
        options_.program = settings.program;
        // Zero means the option was not given, and the value PreviewOptions starts with stays.
        // With --fps 25, rate_ is 25.0 and replaces it.
        if (rate_ > 0.0) options_.framesPerSecond = rate_;
        if (tempo_ > 0.0) options_.beatsPerMinute = tempo_;
        // Any text but "matte" would become Straight here; the IsMember check on --input-alpha
        // stops other spellings during parsing.
        options_.inputAlpha = inputAlpha_ == "matte" ? InputAlpha::Matte : InputAlpha::Straight;
        return runPreview(options_);
    }

private:
    // The plug-in and what it plays.
    void addPlayback(CLI::App& command) {
        command.add_option("plugins", options_.pluginPaths, kPluginChainHelp)->required();
        command.add_option("-i,--input", options_.inputPaths,
                           "input, played in a loop: a picture, a numbered sequence or any video ffmpeg reads; "
                           "repeat for a mixer's second input (default: synthetic performers)");
        command.add_option("-s,--size", options_.size, "the plug-in's viewport WxH (default: the first input's size)")
            ->check(pixelSize());
        command.add_option("--fps", rate_, "frame rate (default: the input video's, else 30)")
            ->check(aboveZero());
        command.add_option("--bpm", tempo_, "tempo for the beat info (default 120)")->check(aboveZero());
        command.add_option("--set", options_.parameterSettings,
                           "NAME=VALUE before the first frame, as in render (own units, option labels, on/off; "
                           "N:NAME=VALUE for the N-th plug-in of a chain)");
        command.add_flag("--allow-out-of-range", options_.allowOutOfRange,
                         "hand on values outside a parameter's range as they are, as in render");
        command.add_option("--input-alpha", inputAlpha_, "straight (default) or matte, as in render")
            ->check(CLI::IsMember({"straight", "matte"}));
    }
    // How the window's session starts, is driven and ends.
    void addSession(CLI::App& command) {
        command.add_flag("--paused", options_.startPaused, "start paused on the first frame");
        // Bound directly, without a zero marker as for --fps. The 10 in the help is only text:
        // without the option, recordSeconds keeps its initial value from PreviewOptions, so change
        // both together.
        command.add_option("--record-seconds", options_.recordSeconds, "length of a recording (R), default 10")
            ->check(aboveZero());
        command.add_option("--script", options_.scriptPath,
                           "replay the actions in FILE, one a line (play, pause, step N, set NAME=VALUE, press NAME, "
                           "reset NAME, reset-all, view, zoom, checkerboard, save [FILE], screenshot FILE, record, "
                           "copy-command, print-panel, wait SECONDS, quit); starts paused");
        command.add_option("--screenshot", options_.screenshotPath, "save the window as a PNG when it closes");
    }

    PreviewOptions options_;
    // Must match the default named in the help, since it is what run compares when --input-alpha
    // is absent.
    std::string inputAlpha_ = "straight";
    double rate_ = 0.0;
    double tempo_ = 0.0;
};

}  // namespace

// The class is local to this file, so callers get it only as a Command, which they own.
std::unique_ptr<Command> makePreviewCommand() {
    return std::make_unique<PreviewArguments>();
}

}  // namespace ffglhost
