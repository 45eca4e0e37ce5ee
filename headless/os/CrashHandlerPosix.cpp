// The crash handler on POSIX systems: sigaction for the faults a plug-in can cause, run on an
// alternate signal stack (a plug-in that overflowed its stack leaves none to run on). Only
// async-signal-safe calls: write, kill, waitpid, unlink, _exit. The line goes to standard error as it was
// when the handler was installed, not to where the plug-in's output is being captured.
#include "headless/os/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ffglhost {
namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

int errorOutput = STDERR_FILENO;
int standardOutput = STDOUT_FILENO;
// SIGSTKSZ is no longer a constant in recent C libraries; 64 KiB is ample for the handler.
alignas(16) char alternateStack[64 * 1024];

const char* faultName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void writeAll(int file, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file, text, size);
        if (written <= 0) return;
        text += written;
        size -= std::size_t(written);
    }
}

void onFault(int signalNumber) {
    const PreparedCrashLine& line = preparedCrashLine();
    if (!line.insideCall) {
        // Not the plug-in's: SA_RESETHAND gave the signal its default action back, and it is
        // delivered again once this returns.
        ::raise(signalNumber);
        return;
    }
    const std::string& output = outputOnCrash();
    writeAll(standardOutput, output.data(), output.size());
    writeAll(errorOutput, line.before, std::strlen(line.before));
    const char* name = faultName(signalNumber);
    writeAll(errorOutput, name, std::strlen(name));
    writeAll(errorOutput, line.after, std::strlen(line.after));
    if (claimListsForAbruptEnd(0)) removeWhatIsUnfinished();
    ::_exit(kPluginCrashExitCode);
}

int keptCopy(int file) {
    const int copy = ::fcntl(file, F_DUPFD_CLOEXEC, 3);
    return copy >= 0 ? copy : file;
}

}  // namespace

void removeWhatIsUnfinished() {
    for (int slot = 0; slot < kRememberedChildSlots; ++slot)
        if (const pid_t child = pid_t(rememberedChild(slot)); child > 0) ::kill(child, SIGKILL);
    for (int slot = 0; slot < kRememberedChildSlots; ++slot)
        if (const pid_t child = pid_t(rememberedChild(slot)); child > 0)
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
    for (const std::string& path : pendingFilesToDelete()) ::unlink(path.c_str());
}

void writeToKeptErrorOutput(const char* text) {
    writeAll(errorOutput, text, std::strlen(text));
}

void installCrashHandler() {
    errorOutput = keptCopy(STDERR_FILENO);
    standardOutput = keptCopy(STDOUT_FILENO);
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFault;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int fault : kFaults) ::sigaction(fault, &action, nullptr);
}

}  // namespace ffglhost
