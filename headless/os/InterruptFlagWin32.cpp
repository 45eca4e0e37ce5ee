// InterruptFlag on Windows: a console control handler, which the system runs on a thread of
// its own. The first Ctrl-C or Ctrl-Break sets the flag (or, under AtOnce, ends the process);
// a second one ends the process at once with exit code 130, after ending the children still
// running and deleting the unfinished files (CrashHandler.h; the handler waits while the main
// thread is changing those lists). Closing the console window (or logging off, or shutting
// down) also sets the flag, and the handler then waits: Windows ends the process when the
// handler returns, or a few seconds later in any case, and the frame loop uses that time to
// stop and delete its unfinished output.
//
// Windows has no SIGPIPE: a write to a pipe whose reader has ended fails with
// ERROR_NO_DATA or ERROR_BROKEN_PIPE, which ChildProcess::write reports as a false write.
#include "headless/os/InterruptFlag.h"

#include <windows.h>

#include "headless/os/CrashHandler.h"

#include <atomic>

namespace ffglhost {
namespace {

constexpr int kInterruptedExitCode = 130;

std::atomic<bool> interrupted{false};
std::atomic<bool> endAtFirst{false};

[[noreturn]] void endAtOnce(bool again) {
    while (!claimListsForAbruptEnd(kInterruptedExitCode)) ::Sleep(1);
    writeToKeptErrorOutput(again ? "ffglhost: interrupted again; stopped at once, unfinished files deleted\n"
                                 : "ffglhost: interrupted\n");
    removeWhatIsUnfinished();
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedExitCode);
    ::ExitProcess(kInterruptedExitCode);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (endAtFirst) endAtOnce(false);
            if (interrupted.exchange(true)) endAtOnce(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (endAtFirst) endAtOnce(false);
            interrupted = true;
            ::Sleep(INFINITE);  // the main thread exits meanwhile, or Windows ends the process
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void watchForInterrupts(InterruptResponse response) {
    endAtFirst = response == InterruptResponse::AtOnce;
    // A process started with Ctrl-C disabled (as CREATE_NEW_PROCESS_GROUP does to its
    // children) is given it back: the tool must be stoppable like any other.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interruptRequested() {
    return interrupted;
}

int interruptedExitCode() {
    return kInterruptedExitCode;
}

}  // namespace ffglhost
