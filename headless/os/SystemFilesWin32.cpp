// SystemFiles on Windows: the process id, MoveFileExW (which replaces its target in one step
// when both are on one volume, as a pending file beside its target is) on UTF-16 names, and
// the console check, GetModuleFileNameW, SetErrorMode, and SetEnvironmentVariableW with the C
// runtime's _putenv_s.
#include "headless/os/SystemFiles.h"

#include <windows.h>

#include <cstdlib>

#include "headless/os/WideText.h"
#include "headless/os/Win32ErrorText.h"

namespace ffglhost {

unsigned long currentProcessNumber() {
    return static_cast<unsigned long>(::GetCurrentProcessId());
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason) {
    if (::MoveFileExW(headless::wideFromUtf8(from).c_str(), headless::wideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    reason = headless::win32ErrorText(::GetLastError());
    return false;
}

// _isatty is true for any character device, the NUL device among them; only a console has a
// console mode. The progress bar redraws its line with escape sequences, so the console is
// also asked to interpret them (Windows 10 and later); one that cannot counts as no terminal.
bool standardErrorIsTerminal() {
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Paths may exceed MAX_PATH: the buffer grows until the whole name fits.
std::string currentProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return headless::utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

// The error mode keeps Windows' own dialogs away; Wine does not look at it and starts its
// debugger for an unhandled exception unless a top-level filter has handled it first. The
// filter's answer ends the process with the exception's code.
void endAtOnceOnFaults() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
}

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    const bool process =
        ::SetEnvironmentVariableW(headless::wideFromUtf8(name).c_str(), headless::wideFromUtf8(value).c_str()) != 0;
    return process && _putenv_s(name.c_str(), value.c_str()) == 0;
}

}  // namespace ffglhost
