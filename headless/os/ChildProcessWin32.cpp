// ChildProcess on Windows: CreateProcessW with a command line quoted from the argument vector
// (no shell ever sees it), anonymous pipes for standard input and output, and a temporary
// file for standard error. Pipe handles carry bytes as they are: there is no text mode
// between us and the child (ffmpeg puts its own end in binary mode itself).
//
// Only the child's own ends are inherited: they are made inheritable for the moment of
// CreateProcessW and listed in PROC_THREAD_ATTRIBUTE_HANDLE_LIST, and our ends never are.
// (Wine 8 ignores the list and passes on every inheritable handle; our ends not being
// inheritable is what keeps a second child from holding the first one's input open there.)
//
// interrupt() sends Ctrl-Break to the child, which is started as the root of a process group
// of its own so that the event can be aimed at it alone (GenerateConsoleCtrlEvent cannot send
// Ctrl-C to a group: a new group starts with Ctrl-C ignored). ffmpeg and ffglhost both treat
// Ctrl-Break as they treat Ctrl-C. The event needs a console shared with the child; without
// one, interrupt() falls back to TerminateProcess with exit code 130, the code a child
// stopped by SIGINT reports on POSIX systems. kill() is TerminateProcess with 137 (SIGKILL's
// 128 + 9), likewise.
#include "headless/os/ChildProcess.h"

#include <windows.h>

#include "headless/os/CrashHandler.h"
#include "headless/os/WideText.h"
#include "headless/os/Win32ErrorText.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace ffglhost {
namespace {

constexpr int kStartAttempts = 3;

// Large pipes let the decoder, the renderer and the encoder each work ahead by a frame.
constexpr DWORD kPipeBytes = 1 << 20;
constexpr DWORD kInterruptedExitCode = 130;
constexpr DWORD kKilledExitCode = 137;

void closeHandle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

// One argument quoted so that the child's CommandLineToArgvW (or C runtime) gives it back
// exactly: inside quotes, backslashes are literal except before a quote, where 2n of them
// stand for n and 2n + 1 for n followed by a literal quote.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring commandLine(const std::vector<std::string>& arguments) {
    // The program's name is read by other rules (up to the next quote, no escapes); a file
    // name cannot hold a quote, so plain quotes suffice.
    std::wstring line = L"\"" + headless::wideFromUtf8(arguments[0]) + L"\"";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        line += L' ';
        appendQuoted(line, headless::wideFromUtf8(arguments[i]));
    }
    return line;
}

bool hasFolder(const std::wstring& name) {
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool endsWithProgramExtension(const std::wstring& name) {
    if (name.size() < 4) return false;
    std::wstring extension = name.substr(name.size() - 4);
    for (auto& c : extension) c = wchar_t(std::towlower(c));
    return extension == L".exe" || extension == L".com";
}

// The program file for a name: a path as it is (".exe" added if it has no extension), else
// the first folder on PATH that has it, as "name", "name.exe" or "name.com". PATHEXT's other
// entries (.bat, .cmd, scripts) are left out on purpose: those run through cmd.exe, which
// would parse the arguments as a shell does.
std::wstring findProgram(const std::string& name) {
    const std::wstring wide = headless::wideFromUtf8(name);
    if (wide.empty()) return {};
    if (hasFolder(wide)) {
        if (isFile(wide)) return wide;
        if (!endsWithProgramExtension(wide) && isFile(wide + L".exe")) return wide + L".exe";
        return {};
    }
    const DWORD pathLength = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (pathLength == 0) return {};
    std::wstring path(pathLength, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), pathLength));
    const std::vector<const wchar_t*> extensions =
        endsWithProgramExtension(wide) ? std::vector<const wchar_t*>{nullptr}
                                       : std::vector<const wchar_t*>{L".exe", L".com"};
    for (const wchar_t* extension : extensions) {
        wchar_t found[MAX_PATH * 4];
        const DWORD length = ::SearchPathW(path.c_str(), wide.c_str(), extension, DWORD(std::size(found)), found, nullptr);
        if (length > 0 && length < std::size(found) && isFile(found)) return found;
    }
    return {};
}

bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Our environment with the additions set on top (names compare without case, as Windows
// compares them), as a UTF-16 block sorted by name.
std::wstring environmentBlock(const std::map<std::string, std::string>& additions) {
    std::vector<std::wstring> entries;
    std::vector<std::wstring> addedNames;
    for (const auto& [name, value] : additions) addedNames.push_back(headless::wideFromUtf8(name));
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            // Entries such as "=C:=C:\work" (each drive's current folder) start with '='.
            const std::size_t equals = text.find(L'=', 1);
            const std::wstring name = text.substr(0, equals);
            const bool replaced = std::any_of(addedNames.begin(), addedNames.end(),
                                              [&](const std::wstring& added) { return sameNameIgnoringCase(added, name); });
            if (!replaced) entries.push_back(text);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : additions) entries.push_back(headless::wideFromUtf8(name + "=" + value));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring nameA = a.substr(0, a.find(L'=', 1));
        const std::wstring nameB = b.substr(0, b.find(L'=', 1));
        return ::CompareStringOrdinal(nameA.data(), int(nameA.size()), nameB.data(), int(nameB.size()), TRUE) ==
               CSTR_LESS_THAN;
    });
    std::wstring result;
    for (const auto& entry : entries) {
        result += entry;
        result += L'\0';
    }
    result += L'\0';
    return result;
}

// A new, empty file in the user's temporary folder, deleted by Windows when its last handle
// closes; null if none can be made.
HANDLE createTemporaryFile(std::string& error) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || !::GetTempFileNameW(folder, L"ffg", 0, path)) {
        error = headless::win32ErrorText(::GetLastError());
        return nullptr;
    }
    const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = headless::win32ErrorText(::GetLastError());
        ::DeleteFileW(path);
        return nullptr;
    }
    return file;
}

// An inheritable copy of one of our handles, for the child's side.
HANDLE inheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

HANDLE openNullDevice(DWORD access) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE device = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

std::string missingProgramHint(const std::string& name) {
    if (name == "ffmpeg" || name == "ffprobe")
        return " (video input and output need ffmpeg.exe and ffprobe.exe on the PATH; pictures and numbered PNG "
               "sequences work without them)";
    return " (is it installed, and its folder on the PATH?)";
}

}  // namespace

struct ChildProcess::Native {
    HANDLE process = nullptr;
    DWORD processId = 0;
    HANDLE input = nullptr;      // our end of the child's standard input
    HANDLE output = nullptr;     // our end of the child's standard output
    HANDLE errorFile = nullptr;  // the child's standard error
    bool reaped = false;
    int exitCode = -1;
    std::vector<std::uint8_t> gathered;  // rows collected for one write, reused
};

// Exception codes (0xC0000000 and up) are what a process that faulted ends with.
std::string describeExitCode(int code) {
    const unsigned long value = static_cast<unsigned long>(static_cast<DWORD>(code));
    if (value < 0xC0000000ul) return "exit status " + std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", value);
    std::string text = std::string("exit status ") + hex;
    switch (value) {
        case 0xC0000005ul: text += " (access violation)"; break;
        case 0xC00000FDul: text += " (stack overflow)"; break;
        case 0xC000001Dul: text += " (illegal instruction)"; break;
        case 0xC0000094ul: text += " (integer division by zero)"; break;
        case 0xC0000409ul: text += " (stack buffer overrun or abort)"; break;
        default: break;
    }
    return text;
}

bool programAvailable(const std::string& name) {
    return !findProgram(name).empty();
}

namespace {

// The child's ends of its standard streams, inheritable; closed here once the child has its
// copies.
struct ChildEnds {
    HANDLE input = nullptr, output = nullptr, error = nullptr;

    void closeAll() {
        for (HANDLE* handle : {&input, &output, &error}) closeHandle(*handle);
    }
};

// Our pipes (not inheritable) and the child's ends: pipes where asked for, else the null
// device or our own output; standard error goes to the file. False and the error if a pipe cannot be made.
bool prepareStreams(const ChildProcessOptions& options, HANDLE errorFile, HANDLE& ourInput, HANDLE& ourOutput,
                    ChildEnds& ends, std::string& error) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    if (options.pipeInput) {
        if (!::CreatePipe(&ends.input, &ourInput, &inheritable, kPipeBytes)) {
            error = "cannot make a pipe: " + headless::win32ErrorText(::GetLastError());
            return false;
        }
        ::SetHandleInformation(ourInput, HANDLE_FLAG_INHERIT, 0);
    } else {
        ends.input = openNullDevice(GENERIC_READ);
    }
    if (options.pipeOutput) {
        if (!::CreatePipe(&ourOutput, &ends.output, &inheritable, kPipeBytes)) {
            error = "cannot make a pipe: " + headless::win32ErrorText(::GetLastError());
            return false;
        }
        ::SetHandleInformation(ourOutput, HANDLE_FLAG_INHERIT, 0);
    } else if (options.inheritOutput) {
        const HANDLE ours = ::GetStdHandle(STD_OUTPUT_HANDLE);
        ends.output = ours && ours != INVALID_HANDLE_VALUE ? inheritableCopy(ours) : nullptr;
        if (!ends.output) ends.output = openNullDevice(GENERIC_WRITE);
    } else {
        ends.output = openNullDevice(GENERIC_WRITE);
    }
    ends.error = inheritableCopy(errorFile);
    return true;
}

// Runs the program (name: as the caller named it) with exactly the three ends inherited.
// False and the error if it cannot.
bool createChild(const std::wstring& program, const std::string& name, const std::vector<std::string>& arguments,
                 const ChildProcessOptions& options, const ChildEnds& ends, PROCESS_INFORMATION& started,
                 std::string& error) {
    HANDLE inherited[3] = {ends.input, ends.output, ends.error};
    SIZE_T listBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<std::uint8_t> listStorage(listBytes);
    auto* attributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    if (!::InitializeProcThreadAttributeList(attributeList, 1, 0, &listBytes)) {
        error = "cannot prepare to run " + name + ": " + headless::win32ErrorText(::GetLastError());
        return false;
    }
    ::UpdateProcThreadAttribute(attributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                nullptr, nullptr);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = ends.input;
    startup.StartupInfo.hStdOutput = ends.output;
    startup.StartupInfo.hStdError = ends.error;
    std::wstring line = commandLine(arguments);
    std::wstring environment = environmentBlock(options.environment);
    // The child shares our console, if we have one. (CREATE_NO_WINDOW for a tool without a
    // console would spare a window, but under Wine it gives the child a console host that
    // keeps its input pipe open, so that writes to a child that has ended would still succeed.)
    //
    // Wine, on a loaded machine, now and then answers ERROR_INTERNAL_ERROR: the new process
    // ended while it was being set up, before running any of its own code. Nothing was
    // started, so the start is tried again, a few times, before it is reported.
    BOOL created = FALSE;
    DWORD createError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (attempt > 0) ::Sleep(50 * attempt);
        created = ::CreateProcessW(
            program.c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
            nullptr, &startup.StartupInfo, &started);
        createError = created ? ERROR_SUCCESS : ::GetLastError();
        if (created || createError != ERROR_INTERNAL_ERROR) break;
    }
    ::DeleteProcThreadAttributeList(attributeList);
    if (!created)
        error = "cannot run " + name + " (" + headless::utf8FromWide(program) + "): " + headless::win32ErrorText(createError);
    return created != FALSE;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options, std::string& error) {
    if (arguments.empty()) {
        error = "no program to run";
        return nullptr;
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess(arguments[0]));
    Native& native = *child->native_;
    const std::wstring program = findProgram(arguments[0]);
    if (program.empty()) {
        const bool hasPath = hasFolder(headless::wideFromUtf8(arguments[0]));
        error = "cannot run " + child->program_ + ": " + (hasPath ? arguments[0] : arguments[0] + ".exe") +
                " was not found" + (hasPath ? "" : " on the PATH") + missingProgramHint(arguments[0]);
        return nullptr;
    }
    std::string reason;
    native.errorFile = createTemporaryFile(reason);
    if (!native.errorFile) {
        error = "cannot make a temporary file for " + child->program_ + "'s messages: " + reason;
        return nullptr;
    }
    // On failure the child's ends are closed here, ours by the destructor.
    ChildEnds ends;
    if (!prepareStreams(options, native.errorFile, native.input, native.output, ends, error)) {
        ends.closeAll();
        return nullptr;
    }
    if (!ends.input || !ends.output || !ends.error) {
        error = "cannot prepare " + child->program_ + "'s standard streams: " + headless::win32ErrorText(::GetLastError());
        ends.closeAll();
        return nullptr;
    }
    PROCESS_INFORMATION started = {};
    const bool created = createChild(program, child->program_, arguments, options, ends, started, error);
    ends.closeAll();
    if (!created) return nullptr;
    ::CloseHandle(started.hThread);
    native.process = started.hProcess;
    native.processId = started.dwProcessId;
    rememberRunningChild(reinterpret_cast<std::intptr_t>(native.process));
    return child;
}

void ChildProcess::NativeDeleter::operator()(Native* native) const {
    delete native;
}

std::unique_ptr<ChildProcess::Native, ChildProcess::NativeDeleter> ChildProcess::makeNative() {
    return std::unique_ptr<Native, NativeDeleter>(new Native);
}

void ChildProcess::closePipes() {
    closeHandle(native_->input);
    closeHandle(native_->output);
}

void ChildProcess::closeNative() {
    if (native_->process) forgetRunningChild(reinterpret_cast<std::intptr_t>(native_->process));
    closeHandle(native_->process);
    closeHandle(native_->errorFile);
}

bool ChildProcess::write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        if (!native_->input) return false;
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(count, kPipeBytes));
        // A child that has ended makes this fail (ERROR_NO_DATA, ERROR_BROKEN_PIPE).
        if (!::WriteFile(native_->input, at, chunk, &written, nullptr)) return false;
        at += written;
        count -= written;
    }
    return true;
}

std::size_t ChildProcess::readSome(void* bytes, std::size_t count) {
    if (!native_->output) return 0;
    DWORD n = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(count, kPipeBytes));
    // ERROR_BROKEN_PIPE: the child closed its output.
    if (!::ReadFile(native_->output, bytes, chunk, &n, nullptr)) return 0;
    return n;
}

bool ChildProcess::writeRowsReversed(const std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount) {
    // Windows has no gathered write to a pipe: rows are collected in a reused buffer and
    // written a pipe's worth at a time.
    const std::size_t rowsPerWrite = std::max<std::size_t>(1, kPipeBytes / std::max<std::size_t>(rowBytes, 1));
    std::vector<std::uint8_t>& gathered = native_->gathered;
    gathered.resize(std::min(rowsPerWrite, rowCount) * rowBytes);
    std::size_t next = rowCount;  // rows left, taken from the end
    while (next > 0) {
        const std::size_t count = std::min(next, rowsPerWrite);
        for (std::size_t i = 0; i < count; ++i)
            std::copy_n(rows + (next - 1 - i) * rowBytes, rowBytes, gathered.data() + i * rowBytes);
        if (!write(gathered.data(), count * rowBytes)) return false;
        next -= count;
    }
    return true;
}

void ChildProcess::closeInput() {
    closeHandle(native_->input);
}

int ChildProcess::wait() {
    Native& native = *native_;
    if (native.reaped || !native.process) return native.exitCode;
    ::WaitForSingleObject(native.process, INFINITE);
    DWORD code = 0;
    native.exitCode = ::GetExitCodeProcess(native.process, &code) ? int(code) : -1;
    native.reaped = true;
    return native.exitCode;
}

void ChildProcess::interrupt() {
    Native& native = *native_;
    if (!native.process || native.reaped) return;
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, native.processId))
        ::TerminateProcess(native.process, kInterruptedExitCode);
}

void ChildProcess::terminate() {
    interrupt();
}

void ChildProcess::kill() {
    if (native_->process && !native_->reaped) ::TerminateProcess(native_->process, kKilledExitCode);
}

std::string ChildProcess::readErrorFile() const {
    std::string text;
    const HANDLE file = native_->errorFile;
    if (!file) return text;
    char buffer[4096];
    OVERLAPPED at = {};  // reads from an offset, whatever the file's position
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, &at) || n == 0) break;
        text.append(buffer, n);
        const ULONGLONG offset = (ULONGLONG(at.OffsetHigh) << 32 | at.Offset) + n;
        at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
    }
    return text;
}

}  // namespace ffglhost
