/*
 * Points descriptors 1 and 2 at an unlinked temporary file until stop() restores them and reads it
 * back. file_ is non-negative only while capturing, so a further stop() returns the stored text.
 */
#include "CapturedOutput.h"


#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace ffglhost {

CapturedOutput::CapturedOutput() {
    char path[] = "/tmp/ffglhost-plugin-XXXXXX";
    file_ = ::mkostemp(path, O_CLOEXEC);
    if (file_ < 0) return;
    ::unlink(path);
    // Text buffered earlier must reach its real destination before the switch.
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    savedOutput_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(file_, STDOUT_FILENO);
    ::dup2(file_, STDERR_FILENO);
}

CapturedOutput::~CapturedOutput() {
    stop();
}

std::string CapturedOutput::stop() {
    if (file_ < 0) return text_;
    // Flushed while still redirected, or the plug-in's buffered text would escape the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    if (savedOutput_ >= 0) ::dup2(savedOutput_, STDOUT_FILENO);
    if (savedError_ >= 0) ::dup2(savedError_, STDERR_FILENO);
    for (int fd : {savedOutput_, savedError_})
        if (fd >= 0) ::close(fd);
    savedOutput_ = savedError_ = -1;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // Reads from an explicit offset because the shared file position stands after the text
        // written.
        const ssize_t n = ::pread(file_, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        text_.append(buffer, std::size_t(n));
        offset += n;
    }
    ::close(file_);
    file_ = -1;
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ' || text_.back() == '\r')) text_.pop_back();
    return text_;
}

}  // namespace ffglhost
