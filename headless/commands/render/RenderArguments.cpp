/*
 * Turns the arguments of `render` into a RenderOptions and hands it to runRender. The options are
 * registered first, most bound straight to fields of one RenderOptions and the rest to plain
 * members beside it. CLI11 writes through those bindings as it parses, so running comes after
 * parsing and on the same object; it then translates the plain members into the optional and enum
 * fields. Settings that depend on the plug-ins or the clip travel on as text.
 */
#include "headless/commands/render/RenderArguments.h"

#include "headless/commands/OptionChecks.h"
#include "headless/commands/render/RenderCommand.h"

#include <CLI/CLI.hpp>

#include <map>

namespace ffglhost {
namespace {

class RenderArguments final : public Command {
public:
    // The bindings and the --pad callback hold references into this object, so it has to stay
    // alive and in place until parsing is over. The program owns the subcommand; the reference
    // returned is only borrowed.
    CLI::App& addTo(CLI::App& program) override {
        CLI::App* command =
            program.add_subcommand("render", "render a picture, a picture sequence or a video through a plug-in");
        addMedia(*command);
        addTiming(*command);
        addParameters(*command);
        addInputHandling(*command);
        addExtras(*command);
        return *command;
    }
    // The frame loop polls interruptRequested before each frame, and runRender then ends with
    // interruptedExitCode.
    bool stopsWhenInterrupted() const override { return true; }
    int run(const ProgramSettings& settings) override {
        options_.backend = settings.backend;
        // Zero means that --frames was not given: the optional is left alone and planFrames takes
        // the shortest input's length.
        if (frames_) options_.frames = frames_;
        // Likewise 0.0 means no --fps, which lets settleClip use the first input video's rate
        // before falling back to the default.
        if (rate_ > 0.0) options_.framesPerSecond = rate_;
        options_.inputAlpha = inputAlpha_ == "matte" ? InputAlpha::Matte : InputAlpha::Straight;
        options_.colourPath = colourPath_ == "rgba"     ? ColourPath::Rgba
                              : colourPath_ == "planar" ? ColourPath::Planar
                                                        : ColourPath::Auto;
        // The keys must match the IsMember list of --pad-to, as at() throws for a name that is
        // missing here. For a side of 100, "none" keeps 100, "16" gives 112 and "pow2" gives 128.
        const std::map<std::string, InputPadding> paddings = {
            {"none", InputPadding::None},
            {"16", InputPadding::MultipleOf16},
            {"pow2", InputPadding::PowerOfTwo},
        };
        options_.padding = paddings.at(padding_);
        return runRender(options_);
    }

private:
    // The plug-in, what goes in and what comes out.
    void addMedia(CLI::App& command) {
        // The order given is the order of the chain; the first plug-in decides whether --size and
        // --frames are needed.
        command.add_option("plugins", options_.pluginPaths, kPluginChainHelp)->required();
        command.add_option("-i,--input", options_.inputPaths,
                           "input: a picture (.png, .jpg), a numbered sequence (shot_%04d.png) or any video "
                           "ffmpeg reads; repeat for a mixer's second input");
        command.add_option("-o,--output", options_.outputPath,
                           "output: .png (one frame: the file as given; several: a pattern such as out_%04d.png, "
                           "else out.png becomes out_0000.png, out_0001.png...), .mp4 (H.264), .mov (ProRes 4444 "
                           "with alpha), .mkv or .webm (VP9 with alpha)")
            ->required();
        command
            .add_option("--codec", options_.codec,
                        "auto (from the extension), png, h264, h264-lossless (opaque, for intermediate files), "
                        "prores, qtrle or vp9")
            ->check(CLI::IsMember({"auto", "png", "h264", "h264-lossless", "prores", "qtrle", "vp9"}));
    }
    void addTiming(CLI::App& command) {
        command
            .add_option("-n,--frames", frames_,
                        "number of frames, at most the shortest input's length (default: that length); a picture "
                        "is repeated N times (default once); a source plug-in needs it")
            ->check(atLeastOne());
        // Kept as text until checkOptions parses it; left empty, the clip takes the first input's
        // size.
        command
            .add_option("-s,--size", options_.size,
                        "output size WxH: the plug-in's viewport (default: the first input's size; a source "
                        "plug-in needs it)")
            ->check(pixelSize());
        command.add_option("--fps", rate_,
                           "frame rate: host time advances 1/fps per frame (default: the input video's, else 30)")
            ->check(aboveZero());
        command.add_option("--bpm", options_.beatsPerMinute, "tempo for the beat info (default 120)")
            ->check(aboveZero());
    }
    void addParameters(CLI::App& command) {
        // Not parsed here: names need the plug-ins' parameter tables, and times such as 5s or 50%
        // need the clip's rate and length, known only once the inputs are open.
        command.add_option("--set", options_.parameterSettings,
                           "NAME=VALUE by name or display name: numbers in the parameter's own units, options by "
                           "label (\"Background=White\"), booleans on/off; keyframes VALUE:TIME,... with TIME a "
                           "frame, seconds (5s) or a share of the clip (50%): \"Skeleton=0:0,1:5s\"; in a chain "
                           "N:NAME=VALUE sets the N-th plug-in's (needed where several have NAME)");
        command.add_flag("--allow-out-of-range", options_.allowOutOfRange,
                         "hand on values outside a parameter's range as they are (to test a plug-in's own guards)");
    }
    void addInputHandling(CLI::App& command) {
        // Replaces only "none", so a "pow2" already stored by --pad-to is kept.
        command.add_flag_callback("--pad", [this] { if (padding_ == "none") padding_ = "16"; },
                                  "allocate input textures rounded up to a multiple of 16, as padding hosts do");
        command.add_option("--pad-to", padding_, "input texture padding: none, 16 (multiple of 16) or pow2")
            ->check(CLI::IsMember({"none", "16", "pow2"}));
        command
            .add_option("--input-alpha", inputAlpha_,
                        "straight (default: premultiplied before upload) or matte (alpha is a matte beside "
                        "complete colour, e.g. synth --background textured; uploaded as it is)")
            ->check(CLI::IsMember({"straight", "matte"}));
        // Auto stays undecided until the chain has started, because settleColourPath has to ask
        // the GL context whether it renders in software.
        command
            .add_option("--colour-path", colourPath_,
                        "planar (YUV videos and opaque video outputs move as YUV planes, colour converted in "
                        "GL), rgba (ffmpeg converts to and from RGBA) or auto (default: planar on a GPU, rgba "
                        "on a software rasterizer such as llvmpipe)")
            ->check(CLI::IsMember({"auto", "planar", "rgba"}));
    }
    void addExtras(CLI::App& command) {
        command.add_option("--sheet", options_.contactSheetPath,
                           "also write a contact sheet PNG: evenly spaced input and output frames side by side");
        command.add_option("--sheet-rows", options_.contactSheetRows, "frames on the contact sheet (default 6)")
            ->check(atLeastOne());
        command.add_flag("--no-audio", options_.noAudio,
                         "leave out the first input's sound (a video output gets it otherwise, cut to the frames "
                         "rendered; dropped when --fps differs from the input's rate)");
        // Errors are still printed, since fail does not look at this flag.
        command.add_flag("-q,--quiet", options_.quiet, "no progress bar, summary or warnings");
        // Covers the contact sheet as well as the output. Without it, an existing file ends the
        // command before any input is opened.
        command.add_flag("-y,--overwrite", options_.overwrite,
                         "replace existing outputs (a sequence whole, its stale frames too) once the render is done");
    }

    RenderOptions options_;
    std::string padding_ = "none";
    std::string inputAlpha_ = "straight";
    std::string colourPath_ = "auto";
    // Plain numbers whose zero stands for "not given"; run copies them into the optionals only
    // when they are set.
    std::uint64_t frames_ = 0;
    double rate_ = 0.0;
};

}  // namespace

std::unique_ptr<Command> makeRenderCommand() {
    return std::make_unique<RenderArguments>();
}

}  // namespace ffglhost
