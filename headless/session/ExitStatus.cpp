/*
 * Ties errors found after parsing to exit statuses through one table, so that the status looked up
 * for an error and the help text that explains it come from the same rows. The row texts gather
 * the table's entries by status, and the printed form lays those rows out in two columns. Nothing
 * is kept between calls.
 */
#include "headless/session/ExitStatus.h"

#include "headless/os/CrashHandler.h"

namespace ffglhost {
namespace {

struct RunErrorClass {
    RunError error;
    int status;
    const char* what;  // as --help and the docs say it
};

// The classification: which errors found after parsing are usage errors.
constexpr RunErrorClass kRunErrors[] = {
    {RunError::Setting, kUsageExitStatus,
     "a --set that names no parameter or option label, or gives a malformed or out-of-range value"},
    {RunError::OptionValue, kUsageExitStatus,
     "an option that does not fit the others (an extension no format writes, a codec the file cannot hold)"},
    {RunError::MissingOption, kUsageExitStatus, "inputs, --frames or --size that the plug-in needs and the line lacks"},
    {RunError::Input, kFailedExitStatus, "a missing or unreadable input"},
    {RunError::OutputExists, kFailedExitStatus, "an existing output without -y"},
    {RunError::Plugin, kFailedExitStatus, "a plug-in that does not load, refuses to instantiate or refuses a value"},
    {RunError::Run, kFailedExitStatus, "no GL context, ffmpeg failing, a file that cannot be written"},
};

// The errors of one status, "a; b; c".
std::string errorsWithStatus(int status) {
    std::string list;
    // Entries keep the table's order, and the separator goes before every entry but the first; a
    // status without entries gives an empty string.
    for (const RunErrorClass& each : kRunErrors)
        if (each.status == status) list += (list.empty() ? "" : "; ") + std::string(each.what);
    return list;
}

constexpr std::size_t kStatusColumn = 2, kMeaningColumn = 10, kLineWidth = 100;

// `text` from column kMeaningColumn on, broken at spaces before kLineWidth.
std::string wrapped(const std::string& text) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the joining space: with 84 characters in the line, a 5-letter word ends at 10 +
        // 84 + 1 + 5 = 100 and stays, a 6-letter one moves down. A word too long for any line is
        // kept whole, and the empty-line test avoids a blank line before it.
        if (!line.empty() && kMeaningColumn + line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n" + std::string(kMeaningColumn, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    // The loop only flushes a line when the next word overflows it, so the last one is still
    // pending here.
    return out + line;
}

}  // namespace

int exitStatusOf(RunError error) {
    for (const RunErrorClass& each : kRunErrors)
        if (each.error == error) return each.status;
    // Reached only by an error without a row in the table, which then counts as a failed run.
    return kFailedExitStatus;
}

std::vector<ExitStatusRow> exitStatusRows() {
    return {
        {std::to_string(kDoneExitStatus), "done (check: the host contract holds and every robustness line passes)"},
        {std::to_string(kFailedExitStatus), "an error: " + errorsWithStatus(kFailedExitStatus)},
        {std::to_string(kUsageExitStatus),
         "a usage error: an unknown command, option or flag, a missing value, a value the option does not take "
         "(--codec h246, --size big); found once the line is parsed: " +
             errorsWithStatus(kUsageExitStatus)},
        {std::to_string(kPluginCrashExitCode), "a plug-in crashed (one line on standard error says where)"},
        {std::to_string(kCheckFailedExitStatus), "check: a host-contract line fails"},
        {std::to_string(kRobustnessFindingsExitStatus),
         "check: the host contract holds, but robustness lines warn or fail"},
        {"128+N",
         "interrupted by signal N, with nothing left half-written: 130 Ctrl-C (SIGINT), 143 SIGTERM, 129 SIGHUP; "
         "130 on Windows for Ctrl-C, Ctrl-Break and closing the console"},
    };
}

std::string exitStatusTable() {
    std::string table = "Exit status:\n";
    for (const ExitStatusRow& row : exitStatusRows()) {
        const std::string status = std::string(kStatusColumn, ' ') + row.status;
        // "128+N" makes 2 + 5 = 7 characters, so 3 spaces follow. A status must stay within 8
        // characters, or this unsigned subtraction wraps to a huge count.
        table += status + std::string(kMeaningColumn - status.size(), ' ') + wrapped(row.meaning) + "\n";
    }
    return table;
}

}  // namespace ffglhost
