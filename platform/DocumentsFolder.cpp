#include "DocumentsFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fstream>
#endif

namespace platform {

const char* processEnvironment(const char* name) { return std::getenv(name); }

#if defined(_WIN32)
// ---------------------------------------------------------------- Windows

namespace {

// CSIDL_PERSONAL: the user's Documents shell folder.
constexpr int kDocumentsFolderId = 5;

std::string utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

// UTF-8 when the text is valid UTF-8; otherwise the ANSI code page, as an environment value
// handed over by the C runtime is.
std::wstring widePath(const std::string& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (size <= 0) {
        codePage = CP_ACP;
        flags = 0;
        size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
        if (size <= 0) return {};
    }
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), length, &result[0], size);
    return result;
}

// Looked up once per process; shell32 and its function are loaded at run time so that the
// module does not depend on them. Any failure leaves the path empty for good.
const std::string& documentsPath() {
    static const std::string path = [] {
        using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
        HMODULE shell = LoadLibraryA("shell32.dll");
        if (!shell) return std::string();
        // GetProcAddress answers a generic function pointer; going through void(*)() tells the
        // compiler that the cast to the real signature is meant.
        const auto getFolderPath = reinterpret_cast<GetFolderPathW>(
            reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
        if (!getFolderPath) return std::string();
        wchar_t buffer[MAX_PATH] = {};
        if (getFolderPath(nullptr, kDocumentsFolderId, nullptr, 0, buffer) != 0) return std::string();
        return utf8FromWide(buffer);
    }();
    return path;
}

}  // namespace

std::vector<std::string> vyrFxFolderCandidates(const EnvironmentLookup& environment) {
    std::vector<std::string> folders;
    if (!documentsPath().empty()) folders.push_back(documentsPath() + "\\VyrFX\\");
    for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        if (const char* value = environment(variable)) folders.push_back(std::string(value) + "\\Documents\\VyrFX\\");
    }
    return folders;
}

bool nameExists(const std::string& path) {
    struct _stat64 status;
    return _wstat64(widePath(path).c_str(), &status) == 0;
}

bool appendToFile(const std::string& path, const std::string& text) {
    FILE* file = _wfopen(widePath(path).c_str(), L"ab");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

#else
// ---------------------------------------------------------------- Linux and other POSIX systems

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

#endif

const std::vector<std::string>& vyrFxFolders() {
    // Shared by the whole process and touched only from the host's render thread.
    static std::vector<std::string> folders;
    if (folders.empty()) folders = vyrFxFolderCandidates(processEnvironment);
    return folders;
}

}  // namespace platform
