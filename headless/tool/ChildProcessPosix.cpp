// ChildProcess on POSIX systems: posix_spawnp with pipes for standard input and output,
// and an unlinked temporary file for standard error.
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// POSIX leaves this declaration to the program; environmentWith() reads the inherited entries from
// it.
extern char** environ;

namespace ffglhost {
namespace {

// Large pipes let the decoder, the renderer and the encoder each work ahead by a frame.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

// The state of one child. A pid of -1 means that nothing was spawned. Once reaped is set the
// system may give the pid to another process, so it must no longer be signalled or waited for.
struct ChildProcess::Native {
    pid_t pid = -1;
    int inputFd = -1;
    int outputFd = -1;
    int errorFd = -1;
    bool reaped = false;
    int exitCode = -1;
};

namespace {

// Resets the caller's variable too, so that closing twice is harmless and later calls see the
// descriptor as gone.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void enlargePipe(int fd) {
#ifdef F_SETPIPE_SZ
    fcntl(fd, F_SETPIPE_SZ, kPipeBytes);  // best effort: the system may cap it lower
#else
    (void)fd;
#endif
}

// Inherited entries that an addition replaces are left out first, so a name never appears twice:
// PATH=/a with an addition PATH=/b yields PATH=/b alone.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& additions) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos && additions.count(text.substr(0, equals))) continue;
        entries.push_back(text);
    }
    for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged. The
// null at the end is the terminator that argv and envp need.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string describeExitCode(int code) {
    std::string text = "exit status " + std::to_string(code);
    // Undoes the encoding of wait(): 137 is reported as signal 9, with the system's name for it. A
    // program that itself exits with 137 reads the same.
    if (code > 128 && code < 128 + 65) {
        const char* name = ::strsignal(code - 128);
        text += " (signal " + std::to_string(code - 128) + (name ? std::string(": ") + name : std::string()) + ")";
    }
    return text;
}

bool programAvailable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty entries are skipped, so "/a::/b" looks in /a and /b but not in the current folder.
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// The descriptors made here are close-on-exec, so the child keeps only those the file actions
// install. On an early return the half-made ChildProcess is destroyed, which closes errorFd; its
// pid is still -1, so nothing is killed or waited for.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options, std::string& error) {
    if (arguments.empty()) {
        error = "no program to run";
        return nullptr;
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess(arguments[0]));
    Native& native = *child->native_;

    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    char errorPath[] = "/tmp/ffglhost-stderr-XXXXXX";
    native.errorFd = ::mkostemp(errorPath, O_CLOEXEC);
    if (native.errorFd < 0) {
        error = "cannot make a temporary file for " + child->program_ + "'s messages: " + std::strerror(errno);
        return nullptr;
    }
    ::unlink(errorPath);
    // Closes just the pipes, as errorFd belongs to the child object. The message is built before
    // the call, so closing cannot disturb the errno it quotes.
    auto failWith = [&](const std::string& what) -> std::unique_ptr<ChildProcess> {
        for (int* fd : {&inputPipe[0], &inputPipe[1], &outputPipe[0], &outputPipe[1]}) closeFd(*fd);
        error = what;
        return nullptr;
    };
    if (options.pipeInput && ::pipe2(inputPipe, O_CLOEXEC) != 0)
        return failWith(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (options.pipeOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0)
        return failWith(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (options.pipeInput) enlargePipe(inputPipe[1]);
    if (options.pipeOutput) enlargePipe(outputPipe[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 is not close-on-exec and so survives into the program. Without a
    // pipe the child reads /dev/null and sees the end of its input at once.
    if (options.pipeInput)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.pipeOutput)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    else if (!options.inheritOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, native.errorFd, STDERR_FILENO);

    // The child starts with default signal handling, whatever this process changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec; without the reset, a child of a process that
    // ignores SIGPIPE would not be ended by writing to a closed pipe.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // argv takes non-const pointers, hence the copies, which must live until the spawn returns.
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv = pointersTo(argumentCopies);
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> envp = pointersTo(environment);
    const int spawned = ::posix_spawnp(&native.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so it is spawned and not errno that goes into
    // the message.
    if (spawned != 0) {
        native.pid = -1;
        return failWith("cannot run " + child->program_ + ": " + std::strerror(spawned) +
                        (spawned == ENOENT ? " (is it installed? scripts/install-deps.sh installs it)" : ""));
    }
    // The child's ends must be closed here. While we held the output's write end, read() would
    // never see the end of the stream; while we held the input's read end, write() would not
    // notice that the child had gone.
    closeFd(inputPipe[0]);
    closeFd(outputPipe[1]);
    native.inputFd = inputPipe[1];
    native.outputFd = outputPipe[0];
    return child;
}

ChildProcess::ChildProcess(std::string program) : program_(std::move(program)), native_(std::make_unique<Native>()) {}

// Kills before waiting, since wait() would otherwise block until the child ended by itself. A
// caller that wants the child to finish its work has to call wait() before this runs.
ChildProcess::~ChildProcess() {
    closeFd(native_->inputFd);
    closeFd(native_->outputFd);
    kill();
    wait();
    closeFd(native_->errorFd);
}

bool ChildProcess::write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    // A pipe may take only part of the bytes, so the rest is offered again. With SIGPIPE at its
    // default action, a child that has closed its input ends this process here; false is returned
    // only where that signal is ignored.
    while (count > 0) {
        if (native_->inputFd < 0) return false;
        const ssize_t written = ::write(native_->inputFd, at, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        count -= std::size_t(written);
    }
    return true;
}

bool ChildProcess::read(void* bytes, std::size_t count, bool* endedPartWay) {
    auto* at = static_cast<char*>(bytes);
    std::size_t got = 0;
    if (endedPartWay) *endedPartWay = false;
    // Gathers short reads. If 100 bytes are wanted and the stream ends after 60, the result is
    // false with endedPartWay true; if it ends at once, both are false. A read error counts as the
    // end.
    while (got < count) {
        if (native_->outputFd < 0) break;
        const ssize_t n = ::read(native_->outputFd, at + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    if (got == count) return true;
    if (endedPartWay) *endedPartWay = got > 0;
    return false;
}

bool ChildProcess::writeRowsReversed(const std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount) {
    // Gathered writes of up to kRowsPerWrite rows each.
    constexpr std::size_t kRowsPerWrite = 256;
    iovec pieces[kRowsPerWrite];
    std::size_t next = rowCount;  // rows left, taken from the end
    while (next > 0) {
        // 600 rows go out as 256, 256 and 88: rows 599 to 344, then 343 to 88, then 87 to 0.
        const std::size_t count = std::min(next, kRowsPerWrite);
        for (std::size_t i = 0; i < count; ++i)
            pieces[i] = {const_cast<std::uint8_t*>(rows + (next - 1 - i) * rowBytes), rowBytes};
        std::size_t pending = count * rowBytes;
        iovec* at = pieces;
        std::size_t left = count;
        while (pending > 0) {
            if (native_->inputFd < 0) return false;
            ssize_t written = ::writev(native_->inputFd, at, int(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            pending -= std::size_t(written);
            // After a partial write, drops the rows sent in full and trims the one cut through.
            // With rows of 100 bytes and 250 written, two go and the third resumes 50 bytes in.
            while (left > 0 && std::size_t(written) >= at->iov_len) {
                written -= ssize_t(at->iov_len);
                ++at;
                --left;
            }
            if (left > 0) {
                at->iov_base = static_cast<char*>(at->iov_base) + written;
                at->iov_len -= std::size_t(written);
            }
        }
        next -= count;
    }
    return true;
}

std::string ChildProcess::readAll() {
    std::string text;
    char buffer[4096];
    while (native_->outputFd >= 0) {
        const ssize_t n = ::read(native_->outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // An error ends the text just as the end of the output does, so only wait() can tell
        // whether the child succeeded.
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

void ChildProcess::closeInput() {
    closeFd(native_->inputFd);
}

// Can be called again: later calls return the stored code. It does not close the input, so a child
// that reads to the end of its input needs closeInput() first or this blocks.
int ChildProcess::wait() {
    Native& native = *native_;
    if (native.reaped || native.pid <= 0) return native.exitCode;
    int status = 0;
    while (::waitpid(native.pid, &status, 0) < 0) {
        // Nothing is left to wait for, so the child counts as reaped and the code stays -1.
        if (errno != EINTR) {
            native.reaped = true;
            return native.exitCode;
        }
    }
    native.reaped = true;
    // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 137.
    native.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return native.exitCode;
}

void ChildProcess::interrupt() {
    // The test of pid matters: kill() with -1 would signal every process we may signal. This only
    // asks; wait() still has to collect the child.
    if (native_->pid > 0 && !native_->reaped) ::kill(native_->pid, SIGINT);
}

void ChildProcess::kill() {
    if (native_->pid > 0 && !native_->reaped) ::kill(native_->pid, SIGKILL);
}

std::string ChildProcess::errorOutput() const {
    std::string text;
    const int errorFd = native_->errorFd;
    if (errorFd < 0) return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // The child's standard error shares this file's position, so pread is used to leave it
        // alone. The text can thus be read repeatedly, from the start each time.
        const ssize_t n = ::pread(errorFd, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
        offset += n;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace ffglhost
