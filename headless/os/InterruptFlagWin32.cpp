// InterruptFlag on Windows: a console control handler. The first Ctrl-C or Ctrl-Break sets
// the flag; a second one is passed on to the system's default handler, which ends the process
// as Ctrl-C always does. Closing the console window (or logging off, or shutting down) also
// sets the flag, and the handler then waits: Windows ends the process when the handler
// returns, or a few seconds later in any case, and the frame loop uses that time to stop and
// delete its unfinished output.
//
// Windows has no SIGPIPE: a write to a pipe whose reader has ended fails with
// ERROR_NO_DATA or ERROR_BROKEN_PIPE, which ChildProcess::write reports as a false write.
#include "headless/os/InterruptFlag.h"

#include <windows.h>


#include <atomic>

namespace ffglhost {
namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (interrupted.exchange(true)) return FALSE;  // the second one: the default handler ends us
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            interrupted = true;
            ::Sleep(INFINITE);  // the main thread exits meanwhile, or Windows ends the process
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void watchForInterrupts() {
    // A process started with Ctrl-C disabled (as CREATE_NEW_PROCESS_GROUP does to its
    // children) is given it back: the tool must be stoppable like any other.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interruptRequested() {
    return interrupted;
}

}  // namespace ffglhost
