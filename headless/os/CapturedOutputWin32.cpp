// CapturedOutput on Windows: C runtime descriptors 1 and 2 are pointed at a temporary file
// with _dup2 (which also points the process's standard handles there, so text written with
// WriteFile(GetStdHandle(...)) is caught too), and put back afterwards. The file is opened
// with _O_TEMPORARY: Windows deletes it when it is closed, even if the process ends first.
#include "headless/os/CapturedOutput.h"

#include <windows.h>


#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

namespace ffglhost {
namespace {

// A new file in the user's temporary folder, opened for reading and writing; -1 if none.
int openTemporaryFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return -1;
    if (!::GetTempFileNameW(folder, L"ffg", 0, path)) return -1;
    const int fd = ::_wopen(path, _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) ::DeleteFileW(path);
    return fd;
}

void flushStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
}

}  // namespace

struct CapturedOutput::Redirection {
    int savedOutput = -1;
    int savedError = -1;
    int file = -1;
};

CapturedOutput::CapturedOutput() : redirection_(std::make_unique<Redirection>()) {
    Redirection& redirection = *redirection_;
    redirection.file = openTemporaryFile();
    if (redirection.file < 0) return;
    flushStreams();
    redirection.savedOutput = ::_dup(1);
    redirection.savedError = ::_dup(2);
    ::_dup2(redirection.file, 1);
    ::_dup2(redirection.file, 2);
}

CapturedOutput::~CapturedOutput() {
    stop();
}

std::string CapturedOutput::stop() {
    Redirection& redirection = *redirection_;
    if (redirection.file < 0) return text_;
    flushStreams();
    // A process without a console has no descriptors 1 and 2 to save: _dup fails, and the
    // captured ones are closed instead of being put back.
    for (auto [saved, target] : {std::pair{&redirection.savedOutput, 1}, std::pair{&redirection.savedError, 2}}) {
        if (*saved >= 0) {
            ::_dup2(*saved, target);
            ::_close(*saved);
        } else {
            ::_close(target);
        }
        *saved = -1;
    }
    ::_lseek(redirection.file, 0, SEEK_SET);
    char buffer[4096];
    for (;;) {
        const int n = ::_read(redirection.file, buffer, sizeof buffer);
        if (n <= 0) break;
        text_.append(buffer, std::size_t(n));
    }
    ::_close(redirection.file);
    redirection.file = -1;
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ' || text_.back() == '\r')) text_.pop_back();
    return text_;
}

void CapturedOutput::writeError(const std::string& text) {
    const int fd = redirection_->savedError >= 0 ? redirection_->savedError : 2;
    flushStreams();
    std::size_t written = 0;
    while (written < text.size()) {
        const int n = ::_write(fd, text.data() + written, unsigned(text.size() - written));
        if (n <= 0) break;
        written += std::size_t(n);
    }
}

}  // namespace ffglhost
