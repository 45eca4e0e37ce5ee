// ffglhost: runs FFGL 2 plug-ins without a screen or a GPU.
//   ffglhost info PLUGIN
//   ffglhost render PLUGIN --input in.png --output out.png [--frames N] [--set NAME=VALUE ...]
#include "InfoCommand.h"
#include "RenderCommand.h"

#include <CLI/CLI.hpp>

#include <map>

int main(int argc, char** argv) {
    CLI::App app{"ffglhost: load an FFGL 2 plug-in headlessly (EGL on Mesa, or GLX on an X display), "
                 "describe it and render pictures through it"};
    app.require_subcommand(1);
    app.fallthrough();  // --gl may also follow the subcommand

    std::string backendName = "egl";
    app.add_option("--gl", backendName, "OpenGL context backend: egl (surfaceless, default) or glx (needs DISPLAY)")
        ->check(CLI::IsMember({"egl", "glx"}));

    ffglhost::InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "print a plug-in's identity and parameters");
    infoCommand->add_option("plugin", info.pluginPath, "plug-in file (.so)")->required();

    ffglhost::RenderOptions render;
    std::string padding = "none";
    CLI::App* renderCommand = app.add_subcommand("render", "render pictures through a plug-in into PNG files");
    renderCommand->add_option("plugin", render.pluginPath, "plug-in file (.so)")->required();
    renderCommand->add_option("-i,--input", render.inputPaths,
                              "input picture (PNG, JPEG...); repeat for a mixer's second input")
        ->check(CLI::ExistingFile);
    renderCommand->add_option("-o,--output", render.outputPattern,
                              "output PNG; for several frames a pattern such as out_%04d.png, else _0000... "
                              "is added before the extension")
        ->required();
    renderCommand->add_option("-n,--frames", render.frames, "number of frames to render")
        ->check(CLI::PositiveNumber);
    renderCommand->add_option("-s,--size", render.size, "output size WxH (default: the first input's size)");
    renderCommand->add_option("--fps", render.framesPerSecond, "host frame rate: time advances 1/fps per frame");
    renderCommand->add_option("--bpm", render.beatsPerMinute, "tempo for the beat info");
    renderCommand->add_option("--set", render.parameterSettings,
                              "NAME=VALUE: parameter by name or display name; numbers in the parameter's own "
                              "units, options by label or index, booleans on/off");
    renderCommand->add_flag_callback("--pad", [&] { if (padding == "none") padding = "16"; },
                                     "allocate input textures rounded up to a multiple of 16, as padding hosts do");
    renderCommand->add_option("--pad-to", padding, "input texture padding: none, 16 (multiple of 16) or pow2")
        ->check(CLI::IsMember({"none", "16", "pow2"}));
    renderCommand->add_flag("-q,--quiet", render.quiet, "print no file names or warnings");

    CLI11_PARSE(app, argc, argv);

    headless::GlBackend backend = headless::GlBackend::Egl;
    headless::parseGlBackend(backendName, backend);
    if (*infoCommand) {
        info.backend = backend;
        return ffglhost::runInfo(info);
    }
    render.backend = backend;
    const std::map<std::string, ffglhost::InputPadding> paddings = {
        {"none", ffglhost::InputPadding::None},
        {"16", ffglhost::InputPadding::MultipleOf16},
        {"pow2", ffglhost::InputPadding::PowerOfTwo},
    };
    render.padding = paddings.at(padding);
    return ffglhost::runRender(render);
}
