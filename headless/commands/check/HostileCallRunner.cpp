/*
 * Runs the hostile calls in child processes, so that a crash costs the child and not the check. A
 * queue of call ids drives it: a child gets the whole queue, and an id leaves the queue when its
 * result is read or when the child dies in that call. After such a death a new child takes over
 * what is left. If a child cannot be started, or ends with calls left and none open, the remaining
 * ids are reported as not made and the run stops.
 */
#include "headless/commands/check/HostileCallRunner.h"

#include "headless/commands/check/CheckChild.h"
#include "headless/commands/check/HostileCalls.h"
#include "headless/core/FfglFunctionNames.h"
#include "headless/os/ChildProcess.h"
#include "headless/os/SystemFiles.h"

#include <deque>
#include <map>

namespace ffglhost {
namespace {

// A line without its ending: "\n", or "\r\n" from a Windows child, whose standard output is
// in text mode.
bool readLine(ChildProcess& child, std::string& line) {
    line.clear();
    char c = 0;
    bool any = false;
    // Reads byte by byte up to the newline. A last line cut off by a crash is still handed over,
    // and an empty line counts as read, so false means that nothing more came.
    while (child.read(&c, 1)) {
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The text after a marker anywhere in the line (a plug-in may have printed before it).
bool after(const std::string& line, const char* marker, std::string& rest) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return false;
    rest = line.substr(at + std::string(marker).size());
    return true;
}

Verdict verdictFrom(const std::string& word) {
    if (word == "pass") return Verdict::Pass;
    if (word == "warn") return Verdict::Warn;
    // An unknown word counts as a failure, so a garbled result cannot pass.
    return Verdict::Fail;
}

std::string labelOf(const std::string& id) {
    const HostileCall* call = findHostileCall(id);
    return call ? call->label : id;
}

const HostileCall& callNamed(const std::string& id) {
    static const HostileCall unknown{"", "", kRobustnessSection};
    const HostileCall* call = findHostileCall(id);
    return call ? *call : unknown;
}

// "robustness 3 of 19: null record, get range (41)"; the contract's calls are not counted.
std::string progressText(const HostileCall& call) {
    if (call.section != kRobustnessSection) return call.section + ": " + call.label;
    int number = 0;
    int total = 0;
    for (const auto& each : hostileCalls()) {
        if (each.section != kRobustnessSection) continue;
        ++total;
        // The running total at the match is the call's own position. The loop goes on afterwards
        // because the full total is needed as well.
        if (each.id == call.id) number = total;
    }
    return call.section + " " + std::to_string(number) + " of " + std::to_string(total) + ": " + call.label;
}

// "FF_GET_RANGE (function 41), given a null record", from "41 a null record".
std::string functionText(const std::string& announced) {
    const std::size_t space = announced.find(' ');
    const std::string code = announced.substr(0, space);
    const std::string arguments = space == std::string::npos ? std::string() : announced.substr(space + 1);
    FFUInt32 number = 0;
    // std::stoul throws when the text does not start with a number or the number is too large. The
    // code is then shown as it came, without a name.
    try {
        number = FFUInt32(std::stoul(code));
    } catch (const std::exception&) {
        return "function " + code;
    }
    std::string text = std::string(headless::ffglFunctionName(number)) + " (function " + code + ")";
    if (!arguments.empty()) text += ", given " + arguments;
    return text;
}

// What one child said and how it ended.
struct ChildRun {
    std::string announced;     // the call made and not yet answered
    std::string inFunction;    // the plug-in function entered and not yet returned from
    std::string childProblem;  // a line the child could not begin with
};

// Follows one child's output until it ends, leaving in run what was still open at that moment. A
// call that stays announced, or a function that stays entered, is what the caller names as the
// place of the crash.
void readChild(ChildProcess& child, std::deque<std::string>& remaining, CheckReport& report,
               CheckProgress& progress, ChildRun& run) {
    std::string line;
    std::string rest;
    while (readLine(child, line)) {
        if (after(line, kCheckCallLine, rest)) {
            run.announced = rest;
            // The previous call may have left a function name behind. Without clearing it, a crash
            // outside the plug-in would be put down to the wrong function.
            run.inFunction.clear();
            progress.step(progressText(callNamed(rest)));
        } else if (after(line, kCheckFunctionLine, rest)) {
            run.inFunction = rest;
        } else if (line.find(kCheckReturnedLine) != std::string::npos) {
            // A crash after this point but before the result is reported as outside the plug-in's
            // functions.
            run.inFunction.clear();
        } else if (after(line, kCheckResultLine, rest) && !run.announced.empty()) {
            // The first word is the verdict and the rest is the detail: "warn FF_FAIL after
            // resizing" gives a warning with "FF_FAIL after resizing". A result with no call open
            // is ignored.
            const std::size_t space = rest.find(' ');
            const HostileCall& call = callNamed(run.announced);
            report.add(call.section, labelOf(run.announced), verdictFrom(rest.substr(0, space)),
                       space == std::string::npos ? std::string() : rest.substr(space + 1));
            if (!remaining.empty() && remaining.front() == run.announced) remaining.pop_front();
            run.announced.clear();
        } else if (after(line, kCheckErrorLine, rest)) {
            run.childProblem = rest;
        }
    }
}

void reportNotMade(const std::deque<std::string>& ids, const std::string& why, CheckReport& report) {
    for (const auto& id : ids) report.add(callNamed(id).section, labelOf(id), Verdict::Fail, "not made: " + why);
}

}  // namespace

void runHostileCalls(const std::string& pluginPath, headless::GlBackend backend, CheckReport& report,
                     CheckProgress& progress) {
    std::deque<std::string> remaining;
    for (const auto& call : hostileCalls()) remaining.push_back(call.id);
    const std::string self = currentProgramPath();

    while (!remaining.empty()) {
        std::vector<std::string> command = {self, "--gl", headless::glBackendName(backend), "check-child", pluginPath};
        command.insert(command.end(), remaining.begin(), remaining.end());
        std::string error;
        auto child = self.empty() ? nullptr : ChildProcess::start(command, readingItsOutput(), error);
        if (!child) {
            reportNotMade(remaining, self.empty() ? "this program's own path is unknown" : error, report);
            return;
        }
        ChildRun run;
        readChild(*child, remaining, report, progress, run);
        // Waits after the output has been read to its end, so the child cannot be held up by a
        // full pipe that nobody reads.
        const int exitCode = child->wait();
        if (!run.announced.empty()) {
            const std::string where =
                run.inFunction.empty() ? "outside the plug-in's functions" : "in " + functionText(run.inFunction);
            report.add(callNamed(run.announced).section, labelOf(run.announced), Verdict::Fail,
                       "crashed " + where + ": " + describeExitCode(exitCode));
            // Dropping the crashed call keeps the next child from running into it again. If the
            // first child has 19 calls and dies in the third, two were removed by their results
            // and one here, so the next child starts with 16.
            if (!remaining.empty() && remaining.front() == run.announced) remaining.pop_front();
            continue;
        }
        if (!remaining.empty()) {
            // The child ended between calls or before the first: nothing can say which call to blame.
            std::string why = run.childProblem.empty() ? "the child ended (" + describeExitCode(exitCode) + ")"
                                                       : run.childProblem;
            const std::string stderrText = child->errorOutput();
            // Keeps the detail short, as it is repeated on the line of each call not made.
            if (!stderrText.empty()) why += ": " + stderrText.substr(0, 300);
            reportNotMade(remaining, why, report);
            return;
        }
    }
}

}  // namespace ffglhost
