// The crash handler on Windows: an unhandled-exception filter (access violations, illegal
// instructions, divisions by zero, stack overflows...) and a SIGABRT handler for abort().
// Exceptions the plug-in handles itself never reach the filter. The line is written with
// WriteFile to the standard error handle the process had when the handler was installed, the
// children still running are ended, the files in progress are deleted with DeleteFileW, and the
// process ends at once.
#include "headless/os/CrashHandler.h"

#include <windows.h>

#include <csignal>
#include <cstring>

namespace ffglhost {
namespace {

HANDLE errorOutput = INVALID_HANDLE_VALUE;
HANDLE standardOutput = INVALID_HANDLE_VALUE;
// Room for the longest path DeleteFileW takes (with the \\?\ prefix).
wchar_t widePath[32768];

const char* exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
        default: return "unhandled exception";
    }
}

void writeAll(HANDLE file, const char* text, std::size_t size) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, text, DWORD(size), &written, nullptr) || written == 0) return;
        text += written;
        size -= written;
    }
}

[[noreturn]] void reportAndEnd(const char* fault) {
    const PreparedCrashLine& line = preparedCrashLine();
    const std::string& output = outputOnCrash();
    writeAll(standardOutput, output.data(), output.size());
    writeAll(errorOutput, line.before, std::strlen(line.before));
    writeAll(errorOutput, fault, std::strlen(fault));
    writeAll(errorOutput, line.after, std::strlen(line.after));
    if (claimListsForAbruptEnd(0)) removeWhatIsUnfinished();
    ::TerminateProcess(::GetCurrentProcess(), kPluginCrashExitCode);
    ::ExitProcess(kPluginCrashExitCode);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    if (!preparedCrashLine().insideCall) return EXCEPTION_CONTINUE_SEARCH;
    reportAndEnd(exceptionName(exception->ExceptionRecord->ExceptionCode));
}

void onAbort(int signalNumber) {
    if (!preparedCrashLine().insideCall) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    reportAndEnd("abort");
}

HANDLE keptCopy(DWORD which) {
    HANDLE original = ::GetStdHandle(which);
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (original == INVALID_HANDLE_VALUE || original == nullptr) return original;
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return original;
    return copy;
}

}  // namespace

void removeWhatIsUnfinished() {
    // Each token is a process handle that ChildProcess holds open while it remembers it.
    for (int slot = 0; slot < kRememberedChildSlots; ++slot)
        if (const std::intptr_t child = rememberedChild(slot)) ::TerminateProcess(HANDLE(child), 137);
    for (int slot = 0; slot < kRememberedChildSlots; ++slot)
        if (const std::intptr_t child = rememberedChild(slot)) ::WaitForSingleObject(HANDLE(child), 5000);
    for (const std::string& path : pendingFilesToDelete()) {
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath, int(std::size(widePath)));
        if (length > 0) ::DeleteFileW(widePath);
    }
}

void writeToKeptErrorOutput(const char* text) {
    writeAll(errorOutput == INVALID_HANDLE_VALUE ? ::GetStdHandle(STD_ERROR_HANDLE) : errorOutput, text,
             std::strlen(text));
}

void installCrashHandler() {
    errorOutput = keptCopy(STD_ERROR_HANDLE);
    standardOutput = keptCopy(STD_OUTPUT_HANDLE);
    ::SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
}

}  // namespace ffglhost
