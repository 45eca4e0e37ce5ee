// The system's part of the crash report: a handler for the faults a plug-in can cause, and
// the plain storage it reads. What calls into plug-ins (see session/CrashReport) prepares the
// line before every call, so that the handler only writes it, deletes the files still under
// their temporary names, and ends the process with kPluginCrashExitCode: it allocates and
// formats nothing. CrashHandlerPosix.cpp (sigaction on an alternate signal stack) and
// CrashHandlerWin32.cpp (an unhandled-exception filter, and SIGABRT) are the handlers.
//
// Any abrupt end (a crash, or an interrupt that ends the process at once) leaves nothing
// behind in the same way: it stops the children still running (ffmpeg writing a file that is
// about to be deleted) and deletes the files still under their temporary names. The lists it
// reads are claimed first: a signal that arrives while the program changes them waits for the
// change to end (see setDeferredAbruptEnd).
#pragma once

#include <csignal>
#include <cstdint>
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

// Children running now (see ChildProcess), stopped on an abrupt end. A token is the system's
// own handle on a child, opaque here; a few children at once are remembered, which is all the
// tool ever runs.
void rememberRunningChild(std::intptr_t token);
void forgetRunningChild(std::intptr_t token);
constexpr int kRememberedChildSlots = 16;
// Slot i's token, 0 when free.
std::intptr_t rememberedChild(int slot);

// Claims the lists above for an abrupt end (async-signal-safe). False when another abrupt end
// has them, or when the program is changing them: then the end is deferred, and the change,
// once made, calls the function given to setDeferredAbruptEnd with `reason`.
bool claimListsForAbruptEnd(int reason);
void setDeferredAbruptEnd(void (*end)(int reason));

// The abrupt end's cleaning (async-signal-safe, once the lists are claimed): stops every
// remembered child, waiting until it has ended, then deletes every remembered file. In the
// system's source beside the handler.
void removeWhatIsUnfinished();
// Writes to standard error as it was when the handler was installed (async-signal-safe).
void writeToKeptErrorOutput(const char* text);

// Text for standard output, written before the crash line should the plug-in crash (what a
// command would have printed had the call not been needed); empty for none.
void setOutputOnCrash(const std::string& text);
const std::string& outputOnCrash();

// Installs the handler.
void installCrashHandler();

}  // namespace ffglhost
