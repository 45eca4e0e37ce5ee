// The current GL context on Linux: whichever of EGL and GLX the host made current.
#include "GlContextIdentity.h"

#include <dlfcn.h>

#include <atomic>

namespace platform {
namespace {

using GetCurrentContextFn = void* (*)();

// The host chose the window-system API (EGL or GLX) and has already loaded its library when a
// context is current, so we only look into libraries that are loaded (RTLD_NOLOAD) and never
// pull one in ourselves. Once found, a function stays valid for the life of the process
// (RTLD_NOLOAD handles are never closed).
GetCurrentContextFn lookUp(const char* const* libraries, const char* symbol) {
    for (const char* const* library = libraries; *library; ++library) {
        if (void* handle = dlopen(*library, RTLD_LAZY | RTLD_NOLOAD)) {
            if (void* fn = dlsym(handle, symbol)) return reinterpret_cast<GetCurrentContextFn>(fn);
        }
    }
    return nullptr;
}

GetCurrentContextFn cachedLookUp(std::atomic<GetCurrentContextFn>& slot, const char* const* libraries,
                                 const char* symbol) {
    GetCurrentContextFn fn = slot.load(std::memory_order_acquire);
    if (!fn) {
        fn = lookUp(libraries, symbol);
        if (fn) slot.store(fn, std::memory_order_release);
    }
    return fn;
}

std::atomic<GetCurrentContextFn> eglCurrent{nullptr};
std::atomic<GetCurrentContextFn> glxCurrent{nullptr};

const char* const kEglLibraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
const char* const kGlxLibraries[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};

}  // namespace

GlContextId currentGlContext() {
    if (GetCurrentContextFn egl = cachedLookUp(eglCurrent, kEglLibraries, "eglGetCurrentContext")) {
        if (void* context = egl()) return context;
    }
    if (GetCurrentContextFn glx = cachedLookUp(glxCurrent, kGlxLibraries, "glXGetCurrentContext")) {
        if (void* context = glx()) return context;
    }
    return nullptr;
}

}  // namespace platform
