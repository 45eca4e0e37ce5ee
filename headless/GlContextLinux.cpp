// GlContext on Linux: EGL (EglContext.cpp) and GLX (GlxContext.cpp).
#include "headless/GlContext.h"

#include "headless/GlContextBackends.h"

namespace headless {

// An EGL token wins; GLX is queried only if EGL yields none.
GlContextToken currentGlContextToken() {
    if (GlContextToken egl = backends::currentEglContextToken()) return egl;
    return backends::currentGlxContextToken();
}

// `error` goes straight to the backend, which alone decides its text.
std::unique_ptr<GlContext> GlContext::createEgl(std::string& error) {
    return backends::createEglContext(error);
}

// `displayName` is handed on unchanged, with no default filled in here.
std::unique_ptr<GlContext> GlContext::createGlx(std::string& error, const std::string& displayName) {
    return backends::createGlxContext(error, displayName);
}

}  // namespace headless
