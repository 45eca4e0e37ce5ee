// The documents folders on Linux and other POSIX systems: the XDG user-dirs rules, then
// $HOME/Documents.
#include "DocumentsFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace platform {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFolder(const EnvironmentLookup& environment) {
    const char* home = environment("HOME");
    return home && *home ? withoutTrailingSlashes(home) : std::string();
}

// ${XDG_CONFIG_HOME:-$HOME/.config}; a relative XDG_CONFIG_HOME is invalid and ignored.
std::string userDirsFile(const EnvironmentLookup& environment, const std::string& home) {
    const char* configHome = environment("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return withoutTrailingSlashes(configHome) + "/user-dirs.dirs";
    if (home.empty()) return {};
    return home + "/.config/user-dirs.dirs";
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or XDG_DOCUMENTS_DIR="/abs".
// Answers the folder, or empty when the line is about something else or is malformed.
std::string documentsFolderFromLine(const std::string& line, const std::string& home) {
    static const std::string kKey = "XDG_DOCUMENTS_DIR";
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, kKey.size(), kKey) != 0) return {};
    at = line.find_first_not_of(" \t", at + kKey.size());
    if (at == std::string::npos || line[at] != '=') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"') return {};
    ++at;

    std::string folder;
    static const std::string kHomeVariable = "$HOME";
    if (line.compare(at, kHomeVariable.size(), kHomeVariable) == 0) {
        const std::size_t after = at + kHomeVariable.size();
        if (after < line.size() && line[after] != '/' && line[after] != '"') return {};
        if (home.empty()) return {};
        folder = home;
        at = after;
    } else if (at >= line.size() || line[at] != '/') {
        return {};  // only "$HOME/..." and absolute paths are allowed
    }
    for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        folder += line[at];
    }
    if (at >= line.size()) return {};  // no closing quote
    return withoutTrailingSlashes(folder);
}

// The user's documents folder without a trailing slash, or empty when it cannot be named.
std::string documentsFolder(const EnvironmentLookup& environment, const std::string& home) {
    std::string folder;
    const std::string file = userDirsFile(environment, home);
    if (!file.empty()) {
        std::ifstream in(file);
        std::string line;
        // The last valid assignment wins, as when the file is sourced by a shell.
        while (std::getline(in, line)) {
            const std::string found = documentsFolderFromLine(line, home);
            if (!found.empty()) folder = found;
        }
    }
    if (folder.empty() && !home.empty()) folder = home + "/Documents";
    return folder;
}

}  // namespace

std::vector<std::string> vyrFxFolderCandidates(const EnvironmentLookup& environment) {
    std::vector<std::string> folders;
    const std::string home = homeFolder(environment);
    const std::string documents = documentsFolder(environment, home);
    if (!documents.empty()) folders.push_back(documents + "/VyrFX/");
    if (!home.empty()) {
        const std::string homeDocuments = home + "/Documents/VyrFX/";
        if (folders.empty() || folders.front() != homeDocuments) folders.push_back(homeDocuments);
    }
    return folders;
}

bool nameExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool appendToFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace platform
