/*
 * Sends step texts through a replaceable writer and remembers whether a rewritten line is still
 * standing on the terminal. An empty writer falls back to standard error, so writer_ can be called
 * without a check.
 */
#include "headless/commands/check/CheckProgress.h"

#include <iostream>

namespace ffglhost {
namespace {

// Back to the start of the line, and the rest of it cleared.
const char* const kRewriteLine = "\r\x1b[K";

void writeToStandardError(const std::string& text) {
    std::cerr << text << std::flush;
}

std::string stepText(const std::string& text, bool terminal) {
    return terminal ? kRewriteLine + ("check: " + text) : "check: " + text + "\n";
}

}  // namespace

CheckProgress::CheckProgress(bool quiet, bool terminal, Writer writer)
    : quiet_(quiet), terminal_(terminal), writer_(writer ? std::move(writer) : Writer(writeToStandardError)) {}

void CheckProgress::setWriter(Writer writer) {
    writer_ = writer ? std::move(writer) : Writer(writeToStandardError);
}

void CheckProgress::step(const std::string& text) {
    if (quiet_) return;
    writer_(stepText(text, terminal_));
    // A piped step ended with its own newline, so finish() has nothing to clear there.
    drawn_ = terminal_;
}

void CheckProgress::finish() {
    if (drawn_) writer_(kRewriteLine);
    drawn_ = false;
}

}  // namespace ffglhost
