// The report `ffglhost check` gives: one line per thing checked, each with a verdict (pass,
// warn, fail) and a detail, grouped in sections, printed as aligned text or as JSON, and the
// exit status that sums it up.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ffglhost {

enum class Verdict { Pass, Warn, Fail };

const char* verdictName(Verdict verdict);  // "pass", "warn", "fail"

// Exit status of a check that found something failing (0 when everything passed or only warned).
constexpr int kCheckFailedExitCode = 4;

struct CheckLine {
    std::string section;
    std::string name;
    Verdict verdict = Verdict::Pass;
    std::string detail;
};

// Who was checked, for the report's heading.
struct CheckedPlugin {
    std::string path;
    std::string name;
    std::string id;
    std::string type;
    std::string api;
    std::string backend;
};

class CheckReport {
public:
    void add(const std::string& section, const std::string& name, Verdict verdict, const std::string& detail);

    const std::vector<CheckLine>& lines() const { return lines_; }
    int count(Verdict verdict) const;
    int exitCode() const { return count(Verdict::Fail) > 0 ? kCheckFailedExitCode : 0; }

    void printText(std::ostream& out, const CheckedPlugin& plugin) const;
    void printJson(std::ostream& out, const CheckedPlugin& plugin) const;

private:
    std::vector<CheckLine> lines_;
};

}  // namespace ffglhost
