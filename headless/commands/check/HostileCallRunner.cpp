#include "headless/commands/check/HostileCallRunner.h"

#include "headless/commands/check/CheckChild.h"
#include "headless/commands/check/HostileCalls.h"
#include "headless/os/ChildProcess.h"
#include "headless/os/SystemFiles.h"

#include <deque>
#include <map>

namespace ffglhost {
namespace {

const char* const kSection = "hostile calls (each in a child process)";

// A line without its ending: "\n", or "\r\n" from a Windows child, whose standard output is
// in text mode.
bool readLine(ChildProcess& child, std::string& line) {
    line.clear();
    char c = 0;
    bool any = false;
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
    return Verdict::Fail;
}

std::string labelOf(const std::string& id) {
    const HostileCall* call = findHostileCall(id);
    return call ? call->label : id;
}

}  // namespace

void runHostileCalls(const std::string& pluginPath, headless::GlBackend backend, CheckReport& report) {
    std::deque<std::string> remaining;
    for (const auto& call : hostileCalls()) remaining.push_back(call.id);
    const std::string self = currentProgramPath();

    while (!remaining.empty()) {
        std::vector<std::string> command = {self, "--gl", headless::glBackendName(backend), "check-child", pluginPath};
        command.insert(command.end(), remaining.begin(), remaining.end());
        std::string error;
        auto child = self.empty() ? nullptr : ChildProcess::start(command, readingItsOutput(), error);
        if (!child) {
            const std::string why = self.empty() ? "this program's own path is unknown" : error;
            for (const auto& id : remaining) report.add(kSection, labelOf(id), Verdict::Fail, "not made: " + why);
            return;
        }
        std::string announced;  // the call made and not yet answered
        std::string childProblem;
        std::string line;
        std::string rest;
        while (readLine(*child, line)) {
            if (after(line, kCheckCallLine, rest)) {
                announced = rest;
            } else if (after(line, kCheckResultLine, rest) && !announced.empty()) {
                const std::size_t space = rest.find(' ');
                report.add(kSection, labelOf(announced), verdictFrom(rest.substr(0, space)),
                           space == std::string::npos ? std::string() : rest.substr(space + 1));
                if (!remaining.empty() && remaining.front() == announced) remaining.pop_front();
                announced.clear();
            } else if (after(line, kCheckErrorLine, rest)) {
                childProblem = rest;
            }
        }
        const int exitCode = child->wait();
        if (!announced.empty()) {
            report.add(kSection, labelOf(announced), Verdict::Fail, "crashed: " + describeExitCode(exitCode));
            if (!remaining.empty() && remaining.front() == announced) remaining.pop_front();
            continue;
        }
        if (!remaining.empty()) {
            // The child ended between calls or before the first: nothing can say which call to blame.
            if (childProblem.empty()) childProblem = "the child ended (" + describeExitCode(exitCode) + ")";
            const std::string stderrText = child->errorOutput();
            if (!stderrText.empty()) childProblem += ": " + stderrText.substr(0, 300);
            for (const auto& id : remaining) report.add(kSection, labelOf(id), Verdict::Fail, "not made: " + childProblem);
            return;
        }
    }
}

}  // namespace ffglhost
