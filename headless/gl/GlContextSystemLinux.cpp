// GlContext on Linux: EGL (EglContext.cpp, the default) and GLX (GlxContext.cpp).
#include "headless/gl/GlContext.h"

#include "headless/gl/GlContextBackends.h"

namespace headless {

std::vector<GlBackend> systemGlBackends() {
    // The order matters: defaultGlBackend() takes the first entry, so EGL is the default.
    return {GlBackend::Egl, GlBackend::Glx};
}

GlContextToken currentGlContextToken() {
    // EGL is asked first; GLX is asked only when no EGL context is current on this thread.
    if (GlContextToken egl = backends::currentEglContextToken()) return egl;
    return backends::currentGlxContextToken();
}

std::unique_ptr<GlContext> GlContext::createEgl(std::string& error) {
    return backends::createEglContext(error);
}

std::unique_ptr<GlContext> GlContext::createGlx(std::string& error, const std::string& displayName) {
    return backends::createGlxContext(error, displayName);
}

std::unique_ptr<GlContext> GlContext::createWgl(std::string& error) {
    // Answered at run time, so callers can ask for any backend without knowing the system.
    error = backends::backendOfAnotherSystem(GlBackend::Wgl, "Windows");
    return nullptr;
}

}  // namespace headless
