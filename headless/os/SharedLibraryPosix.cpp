// SharedLibrary on POSIX systems: dlopen, dlsym and dlclose; dladdr tells which loaded file a
// symbol found through the library lives in.
#include "headless/os/SharedLibrary.h"

#include <dlfcn.h>


namespace headless {
namespace {

// GLEW's own function pointer variables for a few entry points every shader-using plug-in
// needs; glewInit sets them all.
constexpr const char* kGlewLoadedFunctions[] = {"__glewCreateShader", "__glewCompileShader", "__glewLinkProgram",
                                                "__glewUseProgram", "__glewGenVertexArrays"};

// The loaded file that holds address, or empty.
std::string fileHolding(const void* address) {
    Dl_info where = {};
    if (!address || !dladdr(address, &where) || !where.dli_fname) return {};
    return where.dli_fname;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isSharedGlewFile(const std::string& path) {
    const std::string name = baseName(path);
    return name.rfind("libGLEW", 0) == 0 && name.find(".so") != std::string::npos;
}

class PosixSharedLibrary final : public SharedLibrary {
public:
    explicit PosixSharedLibrary(void* handle) : handle_(handle) {}
    ~PosixSharedLibrary() override { dlclose(handle_); }

    SharedLibraryFunction function(const char* name) const override {
        return reinterpret_cast<SharedLibraryFunction>(dlsym(handle_, name));
    }

    // dlsym on the library's handle searches the library and then what it depends on: a
    // glewInit found there that lives in a libGLEW.so is the shared GLEW. A static GLEW is
    // either hidden (not found) or inside the plug-in's own file (left alone).
    std::optional<SharedGlewEntryPoints> sharedGlew() const override {
        void* initialise = dlsym(handle_, "glewInit");
        const std::string file = fileHolding(initialise);
        if (!isSharedGlewFile(file)) return std::nullopt;
        void* experimental = dlsym(handle_, "glewExperimental");
        if (fileHolding(experimental) != file) return std::nullopt;
        SharedGlewEntryPoints glew;
        glew.file = file;
        glew.initialise = reinterpret_cast<unsigned int (*)()>(initialise);
        glew.experimental = static_cast<unsigned char*>(experimental);
        for (const char* name : kGlewLoadedFunctions)
            if (void* variable = dlsym(handle_, name); variable && fileHolding(variable) == file)
                glew.loadedFunctions.push_back(static_cast<void* const*>(variable));
        return glew;
    }

private:
    void* handle_;
};

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::load(const std::string& path, std::string& reason) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* explanation = dlerror();
        reason = explanation ? explanation : "unknown dlopen error";
        return nullptr;
    }
    return std::make_unique<PosixSharedLibrary>(handle);
}

}  // namespace headless
