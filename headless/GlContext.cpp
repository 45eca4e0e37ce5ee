/*
 * Maps backend names to and from the enum, forwards context creation and current-context lookup to
 * the EGL and GLX backends, and reads back a description of a context.
 */
#include "headless/GlContext.h"

#include "headless/GlContextBackends.h"
#include "headless/GlFunctions.h"

namespace headless {

// The match is exact and case-sensitive. On false, `backend` keeps the caller's value.
bool parseGlBackend(const std::string& text, GlBackend& backend) {
    if (text == "egl") {
        backend = GlBackend::Egl;
        return true;
    }
    if (text == "glx") {
        backend = GlBackend::Glx;
        return true;
    }
    return false;
}

const char* glBackendName(GlBackend backend) {
    return backend == GlBackend::Egl ? "egl" : "glx";
}

// EGL is asked first; GLX is consulted only when the EGL token tests false.
GlContextToken currentGlContextToken() {
    if (GlContextToken egl = backends::currentEglContextToken()) return egl;
    return backends::currentGlxContextToken();
}

std::unique_ptr<GlContext> GlContext::createEgl(std::string& error) {
    return backends::createEglContext(error);
}

std::unique_ptr<GlContext> GlContext::createGlx(std::string& error, const std::string& displayName) {
    return backends::createGlxContext(error, displayName);
}

std::unique_ptr<GlContext> GlContext::create(GlBackend backend, std::string& error) {
    return backend == GlBackend::Egl ? createEgl(error) : createGlx(error);
}

// glGetString returns null on failure, and a std::string must not be built from null, so that case
// becomes an empty string.
static std::string glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The GL queries answer for whichever context is current on this thread, so this context must be
// current before the call.
GlContextDescription GlContext::describe() const {
    GlContextDescription description;
    description.backend = glBackendName(backend());
    description.vendor = glString(GL_VENDOR);
    description.renderer = glString(GL_RENDERER);
    description.version = glString(GL_VERSION);
    glGetIntegerv(GL_MAJOR_VERSION, &description.major);
    glGetIntegerv(GL_MINOR_VERSION, &description.minor);
    // Starts at 0 so that a query which writes nothing reads as "not core".
    GLint profileMask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
    description.coreProfile = (profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    return description;
}

}  // namespace headless
