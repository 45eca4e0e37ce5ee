// GlContext on Windows: WGL (WglContext.cpp). EGL and GLX belong to Linux.
#include "headless/gl/GlContext.h"

#include "headless/gl/GlContextBackends.h"

namespace headless {

std::vector<GlBackend> systemGlBackends() {
    // The only entry, and so also what defaultGlBackend() returns.
    return {GlBackend::Wgl};
}

GlContextToken currentGlContextToken() {
    // With one backend here, its answer is final: null means no context is current on this thread.
    return backends::currentWglContextToken();
}

std::unique_ptr<GlContext> GlContext::createEgl(std::string& error) {
    // Fails without trying anything; create() passes this null and reason on to its caller.
    error = backends::backendOfAnotherSystem(GlBackend::Egl, "Linux");
    return nullptr;
}

std::unique_ptr<GlContext> GlContext::createGlx(std::string& error, const std::string&) {
    error = backends::backendOfAnotherSystem(GlBackend::Glx, "Linux");
    return nullptr;
}

std::unique_ptr<GlContext> GlContext::createWgl(std::string& error) {
    return backends::createWglContext(error);
}

}  // namespace headless
