/*
 * Declares the synth subcommand for CLI11 and hands what was typed to runSynth(). Parsing writes
 * straight into the members bound in addTo(), so run() only has to translate the two values whose
 * option type differs from the field in SynthOptions, the frame count and the background. The
 * order is therefore addTo(), the parse, then run(), all on one object.
 */
#include "headless/commands/synth/SynthArguments.h"

#include "headless/commands/OptionChecks.h"
#include "headless/commands/synth/SynthCommand.h"

#include <CLI/CLI.hpp>

namespace ffglhost {
namespace {

// CLI11 keeps references to options_, frames_ and background_ after addTo() returns, so the object
// must stay alive and in place until parsing is over.
class SynthArguments final : public Command {
public:
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "synth", "generate a clip of animated people with their matte in alpha, and their bounding boxes");
        command->add_option("-o,--output", options_.outputPath,
                            "clip: .mov (ProRes 4444 with alpha), .png (one frame: the file as given; several: a pattern "
                            "such as people_%04d.png, else people.png becomes people_0000.png...), .mp4 (opaque, no "
                            "matte), .mkv or .webm (VP9 with alpha)")
            ->required();
        command->add_option("--boxes", options_.boxesPath,
                            "bounding boxes, .csv or .json (default: beside the clip, NAME.boxes.csv)");
        command->add_option("-s,--size", options_.size, "size WxH (default 640x360)")->check(pixelSize());
        command->add_option("--fps", options_.framesPerSecond, "frame rate (default 30)")->check(aboveZero());
        command->add_option("--seconds", options_.seconds, "length in seconds (default 4)")->check(aboveZero());
        // Bound to a plain integer, not to the optional in options_. When both lengths are given,
        // this one wins, because planSynth() looks at seconds only if frames is empty.
        command->add_option("-n,--frames", frames_, "length in frames (instead of --seconds)")
            ->check(atLeastOne());
        command->add_option("--people", options_.people, "number of people over the clip (default 3)");
        command->add_option("--seed", options_.seed, "seed: the same seed gives the same clip (default 1)");
        command->add_option("--background", background_, "transparent (default) or textured (the matte stays in alpha)")
            ->check(CLI::IsMember({"transparent", "textured"}));
        command
            ->add_option("--codec", options_.codec,
                         "auto (from the extension), png, h264, h264-lossless, prores, qtrle or vp9")
            ->check(CLI::IsMember({"auto", "png", "h264", "h264-lossless", "prores", "qtrle", "vp9"}));
        command->add_flag("-q,--quiet", options_.quiet, "no progress bar or summary");
        command->add_flag("-y,--overwrite", options_.overwrite,
                          "replace an existing clip (a sequence whole, its stale frames too) and boxes file");
        return *command;
    }
    // runSynth() polls the interrupt flag between frames and returns an exit code of its own for
    // it.
    bool stopsWhenInterrupted() const override { return true; }
    int run(const ProgramSettings&) override {
        // Zero means the option was not given: options_.frames then stays empty and --seconds
        // decides the length.
        if (frames_) options_.frames = frames_;
        // Any text but "textured" would give Transparent; the IsMember check on the option limits
        // it to the two names.
        options_.background =
            background_ == "textured" ? SynthBackground::Textured : SynthBackground::Transparent;
        return runSynth(options_);
    }

private:
    SynthOptions options_;
    std::uint64_t frames_ = 0;
    std::string background_ = "transparent";
};

}  // namespace

std::unique_ptr<Command> makeSynthCommand() {
    return std::make_unique<SynthArguments>();
}

}  // namespace ffglhost
