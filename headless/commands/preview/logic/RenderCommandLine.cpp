/*
 * Builds one shell line from plain values. commandLineText collects unquoted words in a list and
 * quotes each as it joins them, so nothing may be quoted before it enters the list; only the
 * prefix is finished shell text, because its && must stay outside quotes.
 */
#include "headless/commands/preview/logic/RenderCommandLine.h"

#include "headless/commands/preview/logic/InputName.h"
#include "headless/core/ShortestNumber.h"

#include <cstdio>

namespace ffglhost::preview {
namespace {

std::string number(double value) {
    return headless::shortestNumber(value);
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    // Empty text must be quoted too, or the shell would drop the argument.
    if (!text.empty() &&
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+./:=,%@") ==
            std::string::npos)
        return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string defaultRenderOutput(const std::vector<std::string>& inputPaths) {
    std::vector<std::string> given;
    for (const auto& path : inputPaths)
        if (!path.empty()) given.push_back(path);
    return freePath(inCurrentFolder(given, "-preview", ".mp4"));
}

std::string commandLineText(const RenderCommand& command) {
    std::string prefix;
    std::vector<std::string> arguments = {command.program, "render"};
    arguments.insert(arguments.end(), command.pluginPaths.begin(), command.pluginPaths.end());
    for (const auto& input : command.inputPaths) {
        // Testing the prefix writes the sequence once however many inputs are empty: {"", ""}
        // gives one synth and two -i of the same files.
        if (input.empty() && prefix.empty())
            prefix = shellQuoted(command.program) + " synth -q -y -o " + shellQuoted(kPerformersSequence) + " && ";
        arguments.push_back("-i");
        arguments.push_back(input.empty() ? kPerformersSequence : input);
    }
    if (!command.size.empty()) arguments.insert(arguments.end(), {"-s", command.size});
    if (command.framesPerSecond) arguments.insert(arguments.end(), {"--fps", number(*command.framesPerSecond)});
    if (command.beatsPerMinute) arguments.insert(arguments.end(), {"--bpm", number(*command.beatsPerMinute)});
    if (command.inputAlphaMatte) arguments.insert(arguments.end(), {"--input-alpha", "matte"});
    if (command.allowOutOfRange) arguments.push_back("--allow-out-of-range");
    for (const auto& setting : command.settings) arguments.insert(arguments.end(), {"--set", setting});
    // -n is written even for 1: without it render would run to the end of the shortest video.
    arguments.insert(arguments.end(), {"-n", std::to_string(command.frameCount), "-o", command.outputPath});
    std::string line = prefix;
    for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? " " : "") + shellQuoted(arguments[i]);
    return line;
}

}  // namespace ffglhost::preview
