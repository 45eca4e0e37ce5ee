// Scripted actions for tests and demos (`ffglhost preview --script FILE`), one per line, run
// in order as the window goes; '#' starts a comment. Each does what its key or button does:
//
//   play | pause | step [N] | loop on|off
//   set NAME=VALUE         (as --set: own units, option labels, on/off)
//   pick-colour NAME=R,G,B[,A]
//                          (the colour control NAME is a component of, as its picker gives a
//                          colour: fractions 0..1, hue, saturation, brightness for an HSB group)
//   press NAME             (an event parameter, for one frame)
//   reset NAME | reset-all
//   view output|input|side | zoom fit|1:1 | checkerboard on|off
//   save [FILE.png]        (the output on show; default: numbered, beside the input)
//   screenshot FILE.png    (the whole window)
//   record                 (the next --record-seconds)
//   copy-command           (prints the render command and puts it on the clipboard)
//   print-panel            (prints the controls the panel drew, one per line)
//   print-values           (prints each parameter's value as the plug-in answers it, function 9)
//   wait SECONDS           (let the window run on its own)
//   quit
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost::preview {

enum class ScriptVerb {
    Play, Pause, Step, Loop, Set, PickColour, Press, Reset, ResetAll, View, Zoom, Checkerboard,
    Save, Screenshot, Record, CopyCommand, PrintPanel, PrintValues, Wait, Quit
};

struct ScriptAction {
    ScriptVerb verb = ScriptVerb::Quit;
    std::string argument;  // the rest of the line, trimmed
    std::uint64_t count = 1;  // step
    double seconds = 0.0;     // wait
    int line = 0;
};

// False with "FILE:LINE: ..." for an unknown action or a malformed argument.
bool parseScript(const std::string& text, const std::string& fileName, std::vector<ScriptAction>& actions,
                 std::string& error);
bool loadScript(const std::string& path, std::vector<ScriptAction>& actions, std::string& error);

}  // namespace ffglhost::preview
