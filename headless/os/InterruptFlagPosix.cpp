// InterruptFlag on POSIX systems: SIGINT, SIGTERM and SIGHUP set the flag, or end the process
// at once (the second one, or the first under AtOnce); SIGPIPE is ignored, so that a dead
// ffmpeg shows up as a failed write instead of a silent exit.
//
// Ending at once happens in the handler, with async-signal-safe calls only, as the crash
// handler's: the line, the children stopped, the unfinished files deleted, and the signal
// raised again with its default action, so that the parent sees how the process ended. When
// the signal arrives while the program is changing the lists of files and children, the end
// waits for the change (CrashHandler.h) and happens on its way out.
#include "headless/os/InterruptFlag.h"

#include "headless/os/CrashHandler.h"

#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace ffglhost {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t interruptSignal = 0;
volatile std::sig_atomic_t endAtFirst = 0;

void endAtOnce(int signalNumber) {
    if (!claimListsForAbruptEnd(signalNumber)) return;
    writeToKeptErrorOutput(interruptSignal != 0 ? "ffglhost: interrupted again; stopped at once, unfinished files deleted\n"
                                               : "ffglhost: interrupted\n");
    removeWhatIsUnfinished();
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signalNumber, &defaults, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

void onInterrupt(int signalNumber) {
    if (interruptSignal == 0 && !endAtFirst) {
        interruptSignal = signalNumber;
        return;
    }
    endAtOnce(signalNumber);
}

}  // namespace

void watchForInterrupts(InterruptResponse response) {
    endAtFirst = response == InterruptResponse::AtOnce;
    setDeferredAbruptEnd(endAtOnce);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kInterrupts) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kInterrupts) ::sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interruptRequested() {
    return interruptSignal != 0;
}

int interruptedExitCode() {
    return 128 + (interruptSignal != 0 ? int(interruptSignal) : SIGINT);
}

}  // namespace ffglhost
