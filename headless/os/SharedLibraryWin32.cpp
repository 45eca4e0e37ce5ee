// SharedLibrary on Windows: LoadLibraryExW, GetProcAddress and FreeLibrary.
#include "headless/os/SharedLibrary.h"

#include "headless/os/Win32ErrorText.h"

#include <windows.h>

#include <filesystem>

namespace headless {
namespace {

class Win32SharedLibrary final : public SharedLibrary {
public:
    explicit Win32SharedLibrary(HMODULE module) : module_(module) {}
    ~Win32SharedLibrary() override { FreeLibrary(module_); }

    SharedLibraryFunction function(const char* name) const override {
        return reinterpret_cast<SharedLibraryFunction>(GetProcAddress(module_, name));
    }

    // Windows has no shared GLEW convention: plug-ins link GLEW into themselves and call
    // glewInit() on their own, so there is nothing for the host to initialise.
    std::optional<SharedGlewEntryPoints> sharedGlew() const override { return std::nullopt; }

private:
    HMODULE module_;
};

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::load(const std::string& path, std::string& reason) {
    // The path arrives as UTF-8 and goes to the loader as UTF-16, with backslashes. For an
    // absolute path, the DLLs the plug-in itself needs are looked for in the plug-in's folder
    // first (the altered search order), as hosts do; that order is not defined for a relative
    // path, which gets the standard one.
    std::filesystem::path file = std::filesystem::u8path(path);
    file.make_preferred();
    const DWORD flags = file.is_absolute() ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExW(file.wstring().c_str(), nullptr, flags);
    if (!module) {
        reason = win32ErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<Win32SharedLibrary>(module);
}

}  // namespace headless
