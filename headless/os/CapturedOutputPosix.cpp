// CapturedOutput on POSIX systems: file descriptors 1 and 2 are pointed at an unlinked
// temporary file with dup2, and put back afterwards.
#include "headless/os/CapturedOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace ffglhost {

// Redirects the process's two output streams into a file for the life of a capture and hands the
// text back at the end. The constructor saves the real streams and switches to the file; stop()
// switches back, reads the file into text_ and closes it. Here file doubles as the capture state:
// -1 means nothing is being caught, so a later stop(), as from the destructor, just returns the
// stored text.
struct CapturedOutput::Redirection {
    int savedOutput = -1;
    int savedError = -1;
    int file = -1;
};

CapturedOutput::CapturedOutput() : redirection_(std::make_unique<Redirection>()) {
    Redirection& redirection = *redirection_;
    char path[] = "/tmp/ffglhost-plugin-XXXXXX";
    redirection.file = ::mkostemp(path, O_CLOEXEC);
    if (redirection.file < 0) return;
    ::unlink(path);
    // Text buffered before the capture must go to the real streams now, or it would land in the
    // file later.
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    // The 3 asks for a descriptor of 3 or above, so a copy cannot occupy a standard stream's
    // number.
    redirection.savedOutput = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    redirection.savedError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(redirection.file, STDOUT_FILENO);
    ::dup2(redirection.file, STDERR_FILENO);
}

CapturedOutput::~CapturedOutput() {
    stop();
}

std::string CapturedOutput::stop() {
    Redirection& redirection = *redirection_;
    if (redirection.file < 0) return text_;
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    if (redirection.savedOutput >= 0) ::dup2(redirection.savedOutput, STDOUT_FILENO);
    if (redirection.savedError >= 0) ::dup2(redirection.savedError, STDERR_FILENO);
    for (int fd : {redirection.savedOutput, redirection.savedError})
        if (fd >= 0) ::close(fd);
    redirection.savedOutput = redirection.savedError = -1;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // An explicit offset reads from the start, although the redirected writes left the shared
        // file position at the end.
        const ssize_t n = ::pread(redirection.file, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        text_.append(buffer, std::size_t(n));
        offset += n;
    }
    ::close(redirection.file);
    redirection.file = -1;
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ' || text_.back() == '\r')) text_.pop_back();
    return text_;
}

void CapturedOutput::writeError(const std::string& text) {
    const int fd = redirection_->savedError >= 0 ? redirection_->savedError : STDERR_FILENO;
    std::fflush(stderr);
    std::cerr.flush();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += std::size_t(n);
    }
}

}  // namespace ffglhost
