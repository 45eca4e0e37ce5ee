// SharedLibrary on POSIX systems: dlopen, dlsym and dlclose.
#include "headless/SharedLibrary.h"

#include <dlfcn.h>

namespace headless {
namespace {

class PosixSharedLibrary final : public SharedLibrary {
public:
    explicit PosixSharedLibrary(void* handle) : handle_(handle) {}
    // A library is closed exactly once, as copying is deleted in the base and load() passes in
    // only handles dlopen gave, so this is never dlclose(nullptr).
    ~PosixSharedLibrary() override { dlclose(handle_); }

    SharedLibraryFunction function(const char* name) const override {
        return reinterpret_cast<SharedLibraryFunction>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::load(const std::string& path, std::string& reason) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() clears the pending message as it returns it, so it is called once and the
        // result kept.
        const char* explanation = dlerror();
        reason = explanation ? explanation : "unknown dlopen error";
        return nullptr;
    }
    return std::make_unique<PosixSharedLibrary>(handle);
}

}  // namespace headless
