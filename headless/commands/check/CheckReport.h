// The report `ffglhost check` gives: one line per thing checked, each with a verdict (pass,
// warn, fail) and a detail, in two sections, printed as aligned text or as JSON, and the exit
// status that sums it up. The host contract is what every FFGL 2 host does (instantiation,
// frames, state, objects, resizes, parameters); robustness is what careless hosts may do and
// none should (null records, indices past the end, NaN and infinities, a resize storm).
#pragma once

#include "headless/session/ExitStatus.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ffglhost {

enum class Verdict { Pass, Warn, Fail };

const char* verdictName(Verdict verdict);  // "pass", "warn", "fail"

// A parameter's value as the details print it: "0.5", "1e+30", "nan".
std::string detailNumber(float value);

// Findings for a detail, "a; b; c": the first `shown` of them, and a count of the rest
// ("a; b; c; and 2 more").
std::string findingsText(const std::vector<std::string>& found, std::size_t shown = SIZE_MAX,
                         const char* separator = "; ");

constexpr const char* kContractSection = "host contract";
constexpr const char* kRobustnessSection = "robustness";

// Exit statuses: a contract line failed; or the contract held (passes and warnings) and a
// robustness line did not pass. 0 when neither.
constexpr int kCheckFailedExitCode = kCheckFailedExitStatus;
constexpr int kRobustnessFindingsExitCode = kRobustnessFindingsExitStatus;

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
    int exitCode() const;

    void printText(std::ostream& out, const CheckedPlugin& plugin) const;
    void printJson(std::ostream& out, const CheckedPlugin& plugin) const;
    // The report's last line in words, with the exit status it gives.
    std::string verdictSentence() const;

private:
    std::vector<CheckLine> lines_;
};

}  // namespace ffglhost
