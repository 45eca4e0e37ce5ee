// The `ffglhost render` command line that renders what the preview showed: the same plug-ins,
// inputs, size, rate and settings, frames 0 to the one on screen. For the synthetic
// performers it first writes them with `ffglhost synth` (the same defaults the preview draws
// them with) as a picture sequence, which keeps them exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost::preview {

struct RenderCommand {
    std::string program;                  // ffglhost as it was started
    std::vector<std::string> pluginPaths;  // the chain, in order
    std::vector<std::string> inputPaths;  // each input the plug-in gets; "" for the synthetic performers
    std::string size;                     // --size as given; empty: none
    std::optional<double> framesPerSecond;  // --fps as given
    std::optional<double> beatsPerMinute;   // --bpm as given
    bool inputAlphaMatte = false;
    bool allowOutOfRange = false;
    std::vector<std::string> settings;    // NAME=VALUE (N:NAME=VALUE in a chain), from ParameterHistory
    std::uint64_t frameCount = 1;         // -n
    std::string outputPath;
};

// The synthetic performers' sequence, in the current folder.
constexpr const char* kPerformersSequence = "performers_%04d.png";

// A single line for a POSIX shell: arguments quoted where they need it.
std::string commandLineText(const RenderCommand& command);

// 'text' in single quotes unless it is made only of characters a shell leaves alone.
std::string shellQuoted(const std::string& text);

// Where the printed command writes: in the current folder, never beside the input (which may
// be in a folder nobody can write), "<first input's name>-preview.mp4" (none:
// "performers-preview.mp4"), numbered "-0001"... when that name is taken. "" stands for the
// performers.
std::string defaultRenderOutput(const std::vector<std::string>& inputPaths);

}  // namespace ffglhost::preview
