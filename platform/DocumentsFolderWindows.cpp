// The documents folders on Windows: the Documents shell folder (SHGetFolderPathW, from shell32
// loaded at run time), then the Documents folders under %OneDrive%, %USERPROFILE% and %PUBLIC%;
// paths are UTF-8 and reach the system as UTF-16 (_wstat64, _wfopen).
#include "DocumentsFolder.h"

#include <windows.h>

#include <sys/stat.h>

#include <cstdio>

namespace platform {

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

}  // namespace platform
