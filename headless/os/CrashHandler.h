// The system's part of the crash report: a handler for the faults a plug-in can cause, and
// the plain storage it reads. What calls into plug-ins (see session/CrashReport) prepares the
// line before every call, so that the handler only writes it, deletes the files still under
// their temporary names, and ends the process with kPluginCrashExitCode: it allocates and
// formats nothing. CrashHandlerPosix.cpp (sigaction on an alternate signal stack) and
// CrashHandlerWin32.cpp (an unhandled-exception filter, and SIGABRT) are the handlers.
#pragma once

#include <csignal>
#include <set>
#include <string>

namespace ffglhost {

constexpr int kPluginCrashExitCode = 3;

struct PreparedCrashLine {
    // The line is before + the fault's name + after (which ends with a newline).
    char before[512] = {};
    char after[1024] = {};
    volatile std::sig_atomic_t insideCall = 0;
};

// The line the handler writes; insideCall 0 leaves a crash to the system.
PreparedCrashLine& crashLineToPrepare();
const PreparedCrashLine& preparedCrashLine();

// Files being written under a temporary name (see PendingFile), deleted on a crash.
void rememberPendingFile(const std::string& path);
void forgetPendingFile(const std::string& path);
const std::set<std::string>& pendingFilesToDelete();

// Text for standard output, written before the crash line should the plug-in crash (what a
// command would have printed had the call not been needed); empty for none.
void setOutputOnCrash(const std::string& text);
const std::string& outputOnCrash();

// Installs the handler.
void installCrashHandler();

}  // namespace ffglhost
