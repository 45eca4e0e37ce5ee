/*
 * Collects the check's lines in the order they are added and derives the counts, the exit status
 * and both printed forms from that one list. Nothing is cached, so adding a line changes all the
 * results from then on. The section name decides how a verdict weighs: a warning counts against
 * the plug-in under robustness but not under the host contract. exitCode() and verdictSentence()
 * apply that rule separately and must be changed together.
 */
#include "headless/commands/check/CheckReport.h"

#include "headless/core/ShortestNumber.h"
#include "headless/session/JsonText.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass: return "pass";
        case Verdict::Warn: return "warn";
        case Verdict::Fail: return "fail";
    }
    return "?";
}

std::string detailNumber(float value) {
    return headless::shortestNumber(value);
}

std::string findingsText(const std::vector<std::string>& found, std::size_t shown, const char* separator) {
    std::string text;
    // The separator goes before each finding but the first, so an empty list gives an empty text
    // and one finding stands alone.
    for (std::size_t i = 0; i < found.size() && i < shown; ++i) text += (i ? separator : "") + found[i];
    if (found.size() > shown) text += separator + ("and " + std::to_string(found.size() - shown) + " more");
    return text;
}

void CheckReport::add(const std::string& section, const std::string& name, Verdict verdict,
                      const std::string& detail) {
    lines_.push_back({section, name, verdict, detail});
}

int CheckReport::count(Verdict verdict) const {
    int total = 0;
    for (const auto& line : lines_) total += line.verdict == verdict ? 1 : 0;
    return total;
}

int CheckReport::exitCode() const {
    bool robustnessFinding = false;
    for (const auto& line : lines_) {
        const bool robustness = line.section == kRobustnessSection;
        // A contract failure outranks whatever robustness found, so it settles the status at once.
        // A robustness finding is only remembered, because a contract failure may still follow it
        // in the list.
        if (!robustness && line.verdict == Verdict::Fail) return kCheckFailedExitCode;
        if (robustness && line.verdict != Verdict::Pass) robustnessFinding = true;
    }
    return robustnessFinding ? kRobustnessFindingsExitCode : 0;
}

void CheckReport::printText(std::ostream& out, const CheckedPlugin& plugin) const {
    out << "Plug-in  " << plugin.name << " (" << plugin.id << "), " << plugin.type << ", FFGL " << plugin.api << '\n'
        << "File     " << plugin.path << '\n'
        << "GL       " << plugin.backend << '\n';
    // One column of names across all sections, so that every verdict and detail lines up.
    std::size_t nameWidth = 0;
    for (const auto& line : lines_) nameWidth = std::max(nameWidth, line.name.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const CheckLine& line = lines_[i];
        // A heading is printed where the section differs from the line before. Lines are not
        // sorted, so a section whose lines were added in two separate runs gets two headings.
        if (i == 0 || lines_[i - 1].section != line.section) out << '\n' << line.section << '\n';
        std::string text = std::string("  ") + verdictName(line.verdict) + "  " + line.name;
        // Pads to the longest name plus two spaces: with a longest name of 20 characters, one of
        // 14 is followed by 8 spaces. The subtraction cannot wrap, since nameWidth is the maximum
        // over these same lines. A line without detail gets no trailing spaces.
        if (!line.detail.empty()) text += std::string(nameWidth - line.name.size() + 2, ' ') + line.detail;
        out << text << '\n';
    }
    out << "\nSummary: " << count(Verdict::Pass) << " pass, " << count(Verdict::Warn) << " warn, "
        << count(Verdict::Fail) << " fail\n" << verdictSentence() << '\n';
}

std::string CheckReport::verdictSentence() const {
    int contractFailures = 0;
    int robustnessFindings = 0;
    for (const auto& line : lines_) {
        // Anything but a pass is a finding here, while the contract branch counts failures alone,
        // as exitCode() does.
        if (line.section == kRobustnessSection)
            robustnessFindings += line.verdict != Verdict::Pass ? 1 : 0;
        else
            contractFailures += line.verdict == Verdict::Fail ? 1 : 0;
    }
    const auto counted = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // Tested first, so robustness findings go unmentioned in the sentence when the contract is
    // broken, matching the exit status of 4.
    if (contractFailures)
        return "The host contract is broken: " + counted(contractFailures, "line fails", "lines fail") +
               " (exit status 4).";
    if (robustnessFindings)
        return "The host contract holds; " + counted(robustnessFindings, "robustness finding", "robustness findings") +
               ", from calls no host should make (exit status 5).";
    return "The host contract holds, and the plug-in stands up to every robustness call.";
}

void CheckReport::printJson(std::ostream& out, const CheckedPlugin& plugin) const {
    out << "{\n  \"plugin\": {\"path\": " << jsonString(plugin.path) << ", \"name\": " << jsonString(plugin.name)
        << ", \"id\": " << jsonString(plugin.id) << ", \"type\": " << jsonString(plugin.type)
        << ", \"api\": " << jsonString(plugin.api) << "},\n  \"backend\": " << jsonString(plugin.backend)
        << ",\n  \"checks\": [";
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const CheckLine& line = lines_[i];
        // The comma comes before each object but the first, so the array has no trailing comma and
        // stays valid JSON.
        out << (i ? ",\n" : "\n") << "    {\"section\": " << jsonString(line.section)
            << ", \"name\": " << jsonString(line.name) << ", \"verdict\": \"" << verdictName(line.verdict)
            << "\", \"detail\": " << jsonString(line.detail) << "}";
    }
    // These counts span both sections, so a nonzero "fail" can go with exit status 5 when the
    // failures are all robustness lines.
    out << "\n  ],\n  \"summary\": {\"pass\": " << count(Verdict::Pass) << ", \"warn\": " << count(Verdict::Warn)
        << ", \"fail\": " << count(Verdict::Fail) << "},\n  \"exitStatus\": " << exitCode() << "\n}\n";
}

}  // namespace ffglhost
