// ChildProcess on POSIX systems: posix_spawnp with pipes for standard input and output,
// and an unlinked temporary file for standard error. Each child is the leader of a process
// group of its own: the terminal's Ctrl-C reaches this process only, which then stops its
// children itself (see InterruptFlag.h). Running children are remembered for an abrupt end
// (CrashHandler.h) from their start until they are reaped.
#include "headless/os/ChildProcess.h"

#include "headless/os/CrashHandler.h"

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

// Starts a child and holds the process id and descriptors through which it is fed, read and
// reaped. start() makes the error file and the pipes, spawns the child, then closes the child's
// pipe ends and keeps ours in Native. From then on write() and writeRowsReversed() feed inputFd,
// while readSome() drains outputFd for the shared reading methods. wait() collects the exit status
// once and sets reaped, after which further waits return the stored code and the signalling
// methods do nothing.
extern char** environ;

namespace ffglhost {
namespace {

// Large pipes let the decoder, the renderer and the encoder each work ahead by a frame.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

struct ChildProcess::Native {
    pid_t pid = -1;
    int inputFd = -1;
    int outputFd = -1;
    int errorFd = -1;
    bool reaped = false;
    int exitCode = -1;
};

namespace {

// Resetting to -1 makes a second call harmless, which lets closeInput(), closePipes() and
// closeAll() overlap.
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

// Entries of ours whose name is in additions are dropped first, so that each added name appears
// once, with the new value. An entry without '=' is passed on as it is.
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

// The pointers borrow the strings' own storage: the vector must outlive them and stay unchanged.
// The closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string describeExitCode(int code) {
    std::string text = "exit status " + std::to_string(code);
    // Codes 129 to 192 are read as 128 plus a signal number: 139 gives signal 11. A child that
    // itself exits with such a code is described the same way, since the number alone cannot tell
    // them apart.
    if (code > 128 && code < 128 + 65) {
        const char* name = ::strsignal(code - 128);
        text += " (signal " + std::to_string(code - 128) + (name ? std::string(": ") + name : std::string()) + ")";
    }
    return text;
}

// Tries each colon-separated folder in turn and stops at the first that holds an executable entry
// of that name. Empty folders in the list are skipped.
bool programAvailable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

namespace {

// Our ends and the child's of the pipes asked for (-1 where none).
struct Pipes {
    int input[2] = {-1, -1};   // the child reads [0], we write [1]
    int output[2] = {-1, -1};  // we read [0], the child writes [1]

    void closeAll() {
        for (int* fd : {&input[0], &input[1], &output[0], &output[1]}) closeFd(*fd);
    }
};

bool makePipes(const ChildProcessOptions& options, Pipes& pipes, std::string& error) {
    // Close-on-exec keeps these descriptors out of every spawned program; the copies that dup2
    // makes on 0 and 1 do not carry the flag and so survive. If the second pipe fails, closeAll()
    // also releases the first.
    if ((options.pipeInput && ::pipe2(pipes.input, O_CLOEXEC) != 0) ||
        (options.pipeOutput && ::pipe2(pipes.output, O_CLOEXEC) != 0)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        pipes.closeAll();
        return false;
    }
    if (options.pipeInput) enlargePipe(pipes.input[1]);
    if (options.pipeOutput) enlargePipe(pipes.output[0]);
    return true;
}

// The child's standard input and output: our pipes or the null device (or our own output);
// its standard error: the file.
void connectStreams(posix_spawn_file_actions_t& actions, const ChildProcessOptions& options, const Pipes& pipes,
                    int errorFd) {
    if (options.pipeInput)
        posix_spawn_file_actions_adddup2(&actions, pipes.input[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.pipeOutput)
        posix_spawn_file_actions_adddup2(&actions, pipes.output[1], STDOUT_FILENO);
    else if (!options.inheritOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
}

// The child starts with default signal handling and an empty signal mask, whatever this
// process changed, as the leader of a new process group.
void prepareAttributes(posix_spawnattr_t& attributes) {
    sigset_t defaults;
    sigemptyset(&defaults);
    // Handlers fall back to the default on exec anyway, but an ignored signal stays ignored, so
    // these are reset explicitly.
    for (int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means a new group whose id is the child's own process id.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

// posix_spawnp's answer: 0, or the error number.
int spawn(const std::vector<std::string>& arguments, const ChildProcessOptions& options, const Pipes& pipes,
          int errorFd, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    connectStreams(actions, options, pipes, errorFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    prepareAttributes(attributes);
    // The argument list takes pointers to writable characters, so it is built from copies rather
    // than from the caller's const strings.
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv = pointersTo(argumentCopies);
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> envp = pointersTo(environment);
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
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
    char errorPath[] = "/tmp/ffglhost-stderr-XXXXXX";
    native.errorFd = ::mkostemp(errorPath, O_CLOEXEC);
    if (native.errorFd < 0) {
        error = "cannot make a temporary file for " + child->program_ + "'s messages: " + std::strerror(errno);
        return nullptr;
    }
    ::unlink(errorPath);
    Pipes pipes;
    if (!makePipes(options, pipes, error)) return nullptr;
    if (const int spawned = spawn(arguments, options, pipes, native.errorFd, native.pid); spawned != 0) {
        // With no valid pid, the destructor's kill() and wait() skip the system calls.
        native.pid = -1;
        pipes.closeAll();
        error = "cannot run " + child->program_ + ": " + std::strerror(spawned) +
                (spawned == ENOENT ? " (is it installed? scripts/install-deps.sh installs it)" : "");
        return nullptr;
    }
    rememberRunningChild(native.pid);
    // Our copies of the child's ends must go: while we held the output's writing end, readSome()
    // would never see the end of the output, and while we held the input's reading end, a write
    // would not fail once the child had gone.
    closeFd(pipes.input[0]);
    closeFd(pipes.output[1]);
    native.inputFd = pipes.input[1];
    native.outputFd = pipes.output[0];
    return child;
}

void ChildProcess::NativeDeleter::operator()(Native* native) const {
    delete native;
}

std::unique_ptr<ChildProcess::Native, ChildProcess::NativeDeleter> ChildProcess::makeNative() {
    return std::unique_ptr<Native, NativeDeleter>(new Native);
}

void ChildProcess::closePipes() {
    closeFd(native_->inputFd);
    closeFd(native_->outputFd);
}

void ChildProcess::closeNative() {
    closeFd(native_->errorFd);
}

bool ChildProcess::write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    // A pipe may take fewer bytes than offered, so the rest is offered again until all are
    // accepted.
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

std::size_t ChildProcess::readSome(void* bytes, std::size_t count) {
    for (;;) {
        if (native_->outputFd < 0) return 0;
        const ssize_t n = ::read(native_->outputFd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        // An error is reported as the end of the output, so callers cannot tell the two apart.
        return n > 0 ? std::size_t(n) : 0;
    }
}

bool ChildProcess::writeRowsReversed(const std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount) {
    // Gathered writes of up to kRowsPerWrite rows each.
    constexpr std::size_t kRowsPerWrite = 256;
    iovec pieces[kRowsPerWrite];
    std::size_t next = rowCount;  // rows left, taken from the end
    while (next > 0) {
        const std::size_t count = std::min(next, kRowsPerWrite);
        // With next = 3, the pieces point to rows 2, 1 and 0, in that order.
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
            // Steps past the pieces that went out whole, then shortens the one that was cut. With
            // rows of 100 bytes and 250 written, two pieces are skipped and the third resumes at
            // byte 50 with 50 left.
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

void ChildProcess::closeInput() {
    closeFd(native_->inputFd);
}

int ChildProcess::wait() {
    Native& native = *native_;
    // A process can be reaped only once, so repeated calls, including the destructor's, return the
    // stored code.
    if (native.reaped || native.pid <= 0) return native.exitCode;
    int status = 0;
    while (::waitpid(native.pid, &status, 0) < 0) {
        // An interrupted wait is repeated. Any other failure means there is no child to collect,
        // so it counts as reaped and the code stays -1.
        if (errno != EINTR) {
            native.reaped = true;
            forgetRunningChild(native.pid);
            return native.exitCode;
        }
    }
    native.reaped = true;
    forgetRunningChild(native.pid);
    // A child that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 137.
    native.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return native.exitCode;
}

void ChildProcess::interrupt() {
    // Once the child is reaped, the system may give its pid to another process, so no signal may
    // be sent to it.
    if (native_->pid > 0 && !native_->reaped) ::kill(native_->pid, SIGINT);
}

void ChildProcess::terminate() {
    if (native_->pid > 0 && !native_->reaped) ::kill(native_->pid, SIGTERM);
}

void ChildProcess::kill() {
    if (native_->pid > 0 && !native_->reaped) ::kill(native_->pid, SIGKILL);
}

std::string ChildProcess::readErrorFile() const {
    std::string text;
    const int errorFd = native_->errorFd;
    if (errorFd < 0) return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // The child's standard error shares this descriptor's file position. Reading at an
        // explicit offset leaves that position alone, so the child's later messages still go to
        // the end.
        const ssize_t n = ::pread(errorFd, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
        offset += n;
    }
    return text;
}

}  // namespace ffglhost
