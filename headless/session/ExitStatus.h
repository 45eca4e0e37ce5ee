// The exit statuses ffglhost gives, and the errors a command finds once its line is parsed,
// each with its status: whether it is a usage error (the command line asks for something that
// cannot be) or a failure of the run. --help ends with exitStatusTable(); docs/ffglhost.md
// repeats it, and a test compares the two.
#pragma once

#include <string>
#include <vector>

namespace ffglhost {

constexpr int kDoneExitStatus = 0;
constexpr int kFailedExitStatus = 1;
constexpr int kUsageExitStatus = 2;  // every line the parser rejects, and the run errors classed as usage
constexpr int kCheckFailedExitStatus = 4;
constexpr int kRobustnessFindingsExitStatus = 5;

// What went wrong after parsing; exitStatusOf() classifies it.
enum class RunError {
    Setting,        // --set: no such parameter or option label; a malformed, out-of-range or mistimed value
    OptionValue,    // an option's value that does not fit: an extension, a codec, a contact sheet name
    MissingOption,  // what the plug-in needs and the line lacks: inputs, --frames or --size for a source
    Input,          // an input that is missing or cannot be read
    OutputExists,   // an output already there, without -y
    Plugin,         // a plug-in that does not load, refuses to instantiate or refuses a value
    Run,            // anything else: no GL context, ffmpeg failing, a file that cannot be written
};

int exitStatusOf(RunError error);

struct ExitStatusRow {
    std::string status;   // "0", ..., "128+N"
    std::string meaning;  // one sentence
};

// Every status the program can end with, in order.
std::vector<ExitStatusRow> exitStatusRows();

// "Exit status:" and the rows, wrapped for a terminal: --help's epilogue.
std::string exitStatusTable();

}  // namespace ffglhost
