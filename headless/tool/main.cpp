// ffglhost: runs FFGL 2 plug-ins without a screen or a GPU.
//   ffglhost info PLUGIN
//   ffglhost render PLUGIN --input in.mov --output out.mp4 [--set NAME=VALUE ...] [--sheet sheet.png]
//   ffglhost synth --output people.mov [--people 3] [--seed 1]
//   ffglhost check PLUGIN [--json]
//   ffglhost preview PLUGIN [-i in.mov] [--set NAME=VALUE ...]
#include "CheckChild.h"
#include "CheckCommand.h"
#include "CrashReport.h"
#include "InfoCommand.h"
#include "InterruptFlag.h"
#include "PreviewCommand.h"
#include "RenderCommand.h"
#include "SynthCommand.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

// The words go into the brackets after each backend's name in the --gl help. A value without a
// case drops to the empty string at the end, so its name would still be listed, but with nothing
// said about what it needs.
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
        // The separator goes in front of a name and depends on whether that name is the last one:
        // a single backend gets none, two give "a or b", three give "a, b or c".
        if (i > 0) help += i + 1 == backends.size() ? " or " : ", ";
        help += std::string(headless::glBackendName(backends[i])) + " (" + backendNote(backends[i]);
        // The mark comes from defaultGlBackend() itself, the same call that fills the initial
        // value of --gl in main(), so the help and the behaviour cannot drift apart.
        if (backends[i] == headless::defaultGlBackend()) help += ", default";
        help += ")";
    }
    return help;
}

}  // namespace

namespace {

#ifdef _WIN32
// Both branches have to define the same two names, because main() uses them without a platform
// condition.
constexpr const char* kPluginFileHelp = "plug-in file (.dll)";
constexpr const char* kContextsInBrief = "a WGL context on a hidden window";
#else
constexpr const char* kPluginFileHelp = "plug-in file (.so)";
constexpr const char* kContextsInBrief = "EGL on Mesa, or GLX on an X display";
#endif

}  // namespace

#ifdef _WIN32
#include "headless/WideText.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// Windows hands main() its arguments in the ANSI code page, which cannot hold every file
// name; the tool works in UTF-8, so it reads them again from the UTF-16 command line.
std::vector<std::string> utf8Arguments() {
    // Stays empty when the command line cannot be split, which main() takes as the sign to keep
    // the argc and argv it was given. CommandLineToArgvW returns one block holding the pointers
    // and their text, so the strings are converted before the single LocalFree releases them all.
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(headless::utf8FromWide(wide[i]));
        ::LocalFree(wide);
    }
    return arguments;
}

// The console shows what the tool prints as UTF-8 while it runs, and gets its own code page
// back afterwards (the setting belongs to the console, not to this process).
class Utf8Console {
public:
    // GetConsoleOutputCP gives 0 when it fails, for instance with no console attached. Nothing is
    // changed then, and the destructor tests the same value, so it does not try to restore code
    // page 0.
    Utf8Console() : previous_(::GetConsoleOutputCP()) {
        if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    }
    // A copy would put the old code page back when it went out of scope, while the original was
    // still in use.
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Created before the parser, so help and usage errors are shown as UTF-8 too. Being a local of
    // main(), it restores the console on each return, including the one inside CLI11_PARSE.
    const Utf8Console console;
    std::vector<std::string> arguments = utf8Arguments();
    std::vector<char*> argumentPointers;
    // The pointers lead into the strings of the vector above, so it must not grow, shrink or go
    // away while argv is in use. A short string keeps its text inside the object itself, so even
    // moving one would leave its pointer dangling.
    for (auto& argument : arguments) argumentPointers.push_back(argument.data());
    // C and C++ promise that argv[argc] is null, and the replacement array keeps that promise. The
    // null is not counted, since argc is taken from the strings and not from this array.
    argumentPointers.push_back(nullptr);
    if (!arguments.empty()) {
        argc = int(arguments.size());
        argv = argumentPointers.data();
    }
#endif
    CLI::App app{std::string("ffglhost: load an FFGL 2 plug-in headlessly (") + kContextsInBrief +
                 "), describe it, render pictures and videos through it, and generate test footage"};
    // Exactly one subcommand has to be given. The dispatch at the end of main() relies on this: it
    // tests the other commands in turn and treats whatever is left as render.
    app.require_subcommand(1);
    app.fallthrough();  // --gl may also follow the subcommand

    // Holds the default until --gl overwrites it. CLI11 keeps references to the bound variables
    // and writes to them while parsing, so this string and the option structs below must outlive
    // the CLI11_PARSE line.
    std::string backendName = headless::glBackendName(headless::defaultGlBackend());
    std::vector<std::string> backendNames;
    for (headless::GlBackend backend : headless::systemGlBackends()) backendNames.push_back(headless::glBackendName(backend));
    // The accepted names are the ones this system offers, so any other backend is refused as a
    // usage error before a context is attempted.
    app.add_option("--gl", backendName, "OpenGL context backend: " + backendHelp())->check(CLI::IsMember(backendNames));

    ffglhost::InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "print a plug-in's identity and parameters");
    infoCommand->add_option("plugin", info.pluginPath, kPluginFileHelp)->required();

    ffglhost::RenderOptions render;
    std::string padding = "none";
    std::string inputAlpha = "straight";
    std::string colourPath = "auto";
    // Zero means "not given", here and for the rate below. PositiveNumber refuses a typed zero, so
    // the two cases cannot be confused, and the value is copied into the options after parsing if
    // it is set.
    std::uint64_t renderFrames = 0;
    double renderRate = 0.0;
    CLI::App* renderCommand =
        app.add_subcommand("render", "render a picture, a picture sequence or a video through a plug-in");
    renderCommand->add_option("plugin", render.pluginPath, kPluginFileHelp)->required();
    // Bound to a list, so repeated -i options add up in the order typed instead of replacing one
    // another.
    renderCommand->add_option("-i,--input", render.inputPaths,
                              "input: a picture (.png, .jpg), a numbered sequence (shot_%04d.png) or any video "
                              "ffmpeg reads; repeat for a mixer's second input");
    renderCommand->add_option("-o,--output", render.outputPath,
                              "output: .png (a sequence: out_%04d.png, else _0000... is added), .mp4 (H.264), "
                              ".mov (ProRes 4444 with alpha), .mkv or .webm (VP9 with alpha)")
        ->required();
    renderCommand
        ->add_option("--codec", render.codec,
                     "auto (from the extension), png, h264, h264-lossless (opaque, for intermediate files), prores, "
                     "qtrle or vp9")
        ->check(CLI::IsMember({"auto", "png", "h264", "h264-lossless", "prores", "qtrle", "vp9"}));
    renderCommand->add_option("-n,--frames", renderFrames, "number of frames (default: the input's length; a picture: 1)")
        ->check(CLI::PositiveNumber);
    // The parser accepts any text here; nothing in main() checks that it reads as WxH.
    renderCommand->add_option("-s,--size", render.size, "output size WxH (default: the first input's size)");
    renderCommand->add_option("--fps", renderRate,
                              "frame rate: host time advances 1/fps per frame (default: the input video's, else 30)")
        ->check(CLI::PositiveNumber);
    renderCommand->add_option("--bpm", render.beatsPerMinute, "tempo for the beat info (default 120)");
    renderCommand->add_option("--set", render.parameterSettings,
                              "NAME=VALUE by name or display name: numbers in the parameter's own units, options by "
                              "label (\"Background=White\"), booleans on/off; keyframes VALUE:TIME,... with TIME a "
                              "frame, seconds (5s) or a share of the clip (50%): \"Skeleton=0:0,1:5s\"");
    // Changes the padding just when it is still "none", so a 16 or pow2 from --pad-to stands
    // whichever of the two is handled first. With --pad alone the result is "16", the same as
    // --pad-to 16.
    renderCommand->add_flag_callback("--pad", [&] { if (padding == "none") padding = "16"; },
                                     "allocate input textures rounded up to a multiple of 16, as padding hosts do");
    // These names are looked up in the paddings map at the end of main(), so a new one needs an
    // entry there as well.
    renderCommand->add_option("--pad-to", padding, "input texture padding: none, 16 (multiple of 16) or pow2")
        ->check(CLI::IsMember({"none", "16", "pow2"}));
    renderCommand->add_option("--input-alpha", inputAlpha,
                              "straight (default: premultiplied before upload) or matte (alpha is a matte beside "
                              "complete colour, e.g. synth --background textured; uploaded as it is)")
        ->check(CLI::IsMember({"straight", "matte"}));
    renderCommand->add_option("--colour-path", colourPath,
                              "planar (YUV videos and opaque video outputs move as YUV planes, colour converted in "
                              "GL), rgba (ffmpeg converts to and from RGBA) or auto (default: planar on a GPU, rgba "
                              "on a software rasterizer such as llvmpipe)")
        ->check(CLI::IsMember({"auto", "planar", "rgba"}));
    renderCommand->add_option("--sheet", render.contactSheetPath,
                              "also write a contact sheet PNG: evenly spaced input and output frames side by side");
    renderCommand->add_option("--sheet-rows", render.contactSheetRows, "frames on the contact sheet (default 6)")
        ->check(CLI::PositiveNumber);
    renderCommand->add_flag("-q,--quiet", render.quiet, "no progress bar, summary or warnings");

    ffglhost::SynthOptions synth;
    std::string background = "transparent";
    // As for render, zero means that no frame count was given and the length in seconds applies.
    std::uint64_t synthFrames = 0;
    CLI::App* synthCommand = app.add_subcommand(
        "synth", "generate a clip of animated people with their matte in alpha, and their bounding boxes");
    synthCommand->add_option("-o,--output", synth.outputPath,
                             "clip: .mov (ProRes 4444 with alpha), .png sequence, .mp4 (opaque, no matte)...")
        ->required();
    synthCommand->add_option("--boxes", synth.boxesPath,
                             "bounding boxes, .csv or .json (default: beside the clip, NAME.boxes.csv)");
    synthCommand->add_option("-s,--size", synth.size, "size WxH (default 640x360)");
    synthCommand->add_option("--fps", synth.framesPerSecond, "frame rate (default 30)")->check(CLI::PositiveNumber);
    synthCommand->add_option("--seconds", synth.seconds, "length in seconds (default 4)")->check(CLI::PositiveNumber);
    synthCommand->add_option("-n,--frames", synthFrames, "length in frames (instead of --seconds)")
        ->check(CLI::PositiveNumber);
    // There is no check on the number, so 0 gets through the parser. For a scene that means an
    // empty list of people and no poses.
    synthCommand->add_option("--people", synth.people, "number of people over the clip (default 3)");
    synthCommand->add_option("--seed", synth.seed, "seed: the same seed gives the same clip (default 1)");
    synthCommand->add_option("--background", background, "transparent (default) or textured (the matte stays in alpha)")
        ->check(CLI::IsMember({"transparent", "textured"}));
    synthCommand
        ->add_option("--codec", synth.codec, "auto (from the extension), png, h264, h264-lossless, prores, qtrle or vp9")
        ->check(CLI::IsMember({"auto", "png", "h264", "h264-lossless", "prores", "qtrle", "vp9"}));
    synthCommand->add_flag("-q,--quiet", synth.quiet, "no progress bar or summary");

    ffglhost::CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "report how a plug-in keeps the host contract: description, frames, GL state and objects, "
                 "hostile calls (exit status 4 if a check fails)");
    checkCommand->add_option("plugin", check.pluginPath, kPluginFileHelp)->required();
    checkCommand->add_flag("--json", check.json, "print the report as JSON");

    ffglhost::PreviewOptions preview;
    // A program can be started with no arguments at all, hence the test before argv[0] is read. On
    // Windows this is already the UTF-8 text put in place above, so the line has to stay after
    // that replacement.
    if (argc > 0 && argv[0]) preview.program = argv[0];
    std::string previewAlpha = "straight";
    // Both are zero for "not given", which leaves the values that PreviewOptions starts with.
    double previewRate = 0.0, previewTempo = 0.0;
    CLI::App* previewCommand = app.add_subcommand(
        "preview", "open a window that plays an input through a plug-in live, with its parameters as controls "
                   "(Linux; keys: Space play/pause, Right step, S save PNG, R record, Esc quit)");
    previewCommand->add_option("plugin", preview.pluginPath, kPluginFileHelp)->required();
    previewCommand->add_option("-i,--input", preview.inputPaths,
                               "input, played in a loop: a picture, a numbered sequence or any video ffmpeg reads; "
                               "repeat for a mixer's second input (default: synthetic performers)");
    previewCommand->add_option("-s,--size", preview.size, "the plug-in's viewport WxH (default: the first input's size)");
    previewCommand->add_option("--fps", previewRate, "frame rate (default: the input video's, else 30)")
        ->check(CLI::PositiveNumber);
    previewCommand->add_option("--bpm", previewTempo, "tempo for the beat info (default 120)")->check(CLI::PositiveNumber);
    previewCommand->add_option("--set", preview.parameterSettings,
                               "NAME=VALUE before the first frame, as in render (own units, option labels, on/off)");
    previewCommand->add_option("--input-alpha", previewAlpha, "straight (default) or matte, as in render")
        ->check(CLI::IsMember({"straight", "matte"}));
    previewCommand->add_flag("--paused", preview.startPaused, "start paused on the first frame");
    previewCommand->add_option("--record-seconds", preview.recordSeconds, "length of a recording (R), default 10")
        ->check(CLI::PositiveNumber);
    previewCommand->add_option("--script", preview.scriptPath,
                               "replay the actions in FILE, one a line (play, pause, step N, set NAME=VALUE, press NAME, "
                               "reset NAME, reset-all, view, zoom, checkerboard, save [FILE], screenshot FILE, record, "
                               "copy-command, print-panel, wait SECONDS, quit); starts paused");
    previewCommand->add_option("--screenshot", preview.screenshotPath,
                               "save the window as a PNG when it closes");

    // The child process of `check` that makes its hostile calls; not shown in --help.
    ffglhost::CheckChildOptions checkChild;
    // It is registered like the other subcommands because the rule of exactly one subcommand
    // applies to the child's command line as well. The empty group name is what keeps it out of
    // the help.
    CLI::App* checkChildCommand = app.add_subcommand("check-child", "");
    checkChildCommand->group("");
    checkChildCommand->add_option("plugin", checkChild.pluginPath)->required();
    checkChildCommand->add_option("calls", checkChild.calls);

    // The macro returns from main() with CLI11's exit code on a usage error, and also after
    // printing --help. Everything below can therefore count on one subcommand, its required
    // options and values that passed their checks.
    CLI11_PARSE(app, argc, argv);
    ffglhost::watchForInterrupts();

    headless::GlBackend backend = headless::defaultGlBackend();
    // The name is either the default or one that passed the membership check, so the result of the
    // call is not tested.
    headless::parseGlBackend(backendName, backend);
    // A check's child process dies of the plug-in's fault as it is, so that the check names
    // the fault itself; everywhere else a crash gives the one-line report.
    // The preview's plug-ins run in its window's context, whatever --gl says.
    if (!*checkChildCommand) ffglhost::reportPluginCrashes(backend, !*previewCommand);
    // A subcommand converts to true if it was on the command line. Each branch finishes the
    // options that need the parsed values, then returns the command's result as the exit status of
    // the process.
    if (*infoCommand) {
        info.backend = backend;
        return ffglhost::runInfo(info);
    }
    if (*checkCommand) {
        check.backend = backend;
        return ffglhost::runCheck(check);
    }
    if (*checkChildCommand) {
        checkChild.backend = backend;
        return ffglhost::runCheckChild(checkChild);
    }
    if (*synthCommand) {
        // With -n 120 the optional holds 120 and overrides the seconds; without -n it stays empty
        // and the seconds count.
        if (synthFrames) synth.frames = synthFrames;
        synth.background =
            background == "textured" ? ffglhost::SynthBackground::Textured : ffglhost::SynthBackground::Transparent;
        return ffglhost::runSynth(synth);
    }
    if (*previewCommand) {
        if (previewRate > 0.0) preview.framesPerSecond = previewRate;
        if (previewTempo > 0.0) preview.beatsPerMinute = previewTempo;
        preview.inputAlpha = previewAlpha == "matte" ? ffglhost::InputAlpha::Matte : ffglhost::InputAlpha::Straight;
        return ffglhost::runPreview(preview);
    }
    render.backend = backend;
    if (renderFrames) render.frames = renderFrames;
    if (renderRate > 0.0) render.framesPerSecond = renderRate;
    render.inputAlpha = inputAlpha == "matte" ? ffglhost::InputAlpha::Matte : ffglhost::InputAlpha::Straight;
    // Anything other than the two tested names becomes Auto, which covers the default; the parser
    // has already turned unknown names away.
    render.colourPath = colourPath == "rgba"     ? ffglhost::ColourPath::Rgba
                        : colourPath == "planar" ? ffglhost::ColourPath::Planar
                                                 : ffglhost::ColourPath::Auto;
    const std::map<std::string, ffglhost::InputPadding> paddings = {
        {"none", ffglhost::InputPadding::None},
        {"16", ffglhost::InputPadding::MultipleOf16},
        {"pow2", ffglhost::InputPadding::PowerOfTwo},
    };
    // at() throws for a name without an entry, and nothing here catches that. The keys therefore
    // have to cover the initial "none", the "16" that --pad stores and each name --pad-to accepts.
    render.padding = paddings.at(padding);
    return ffglhost::runRender(render);
}
