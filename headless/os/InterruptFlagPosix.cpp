// InterruptFlag on POSIX systems: SIGINT and SIGTERM set the flag (the second one ends the
// process as the signal would have), and SIGPIPE is ignored, so that a dead ffmpeg shows up as
// a failed write instead of a silent exit.
#include "headless/os/InterruptFlag.h"

#include <csignal>
#include <signal.h>

namespace ffglhost {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int signalNumber) {
    if (interrupted) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    interrupted = 1;
}

}  // namespace

void watchForInterrupts() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interruptRequested() {
    return interrupted != 0;
}

}  // namespace ffglhost
