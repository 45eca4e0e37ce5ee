// SystemFiles on POSIX systems: getpid, rename (which replaces its target in one step) and
// isatty.
#include "SystemFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ffglhost {

unsigned long currentProcessNumber() {
    return static_cast<unsigned long>(::getpid());
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

}  // namespace ffglhost
