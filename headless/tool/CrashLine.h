// Between CrashReport.cpp, which prepares the line for the plug-in call in progress, and the
// system's crash handler, which writes it: plain storage that the handler may read.
#pragma once

#include <csignal>
#include <set>
#include <string>

namespace ffglhost {

struct PreparedCrashLine {
    // The line is before + the fault's name + after (which ends with a newline).
    char before[512] = {};
    char after[1024] = {};
    volatile std::sig_atomic_t insideCall = 0;
};

const PreparedCrashLine& preparedCrashLine();
const std::set<std::string>& pendingFilesToDelete();
const std::string& outputOnCrash();

// The system's part: installs the handler.
void installCrashHandler();

}  // namespace ffglhost
