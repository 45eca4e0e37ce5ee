// What every system shares: the process's environment and the process-wide list of folders.
// Each system names its candidates and does its file operations in its own file
// (DocumentsFolderXdg.cpp, DocumentsFolderWindows.cpp).
#include "DocumentsFolder.h"

#include <cstdlib>

namespace platform {

const char* processEnvironment(const char* name) { return std::getenv(name); }

const std::vector<std::string>& vyrFxFolders() {
    // Shared by the whole process and touched only from the host's render thread.
    static std::vector<std::string> folders;
    if (folders.empty()) folders = vyrFxFolderCandidates(processEnvironment);
    return folders;
}

}  // namespace platform
