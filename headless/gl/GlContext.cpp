/*
 * Holds what is common to contexts of every backend. Each GlContext enters itself in a shared list
 * while it lives, and findCurrentGlContext matches the native token current on the thread against
 * that list. create passes the request to the system's factory functions, which answer null and a
 * reason on failure. The function table is loaded lazily by gl(), so a context must have been made
 * current before gl() or describe() is called.
 */
#include "headless/gl/GlContext.h"

#include "headless/gl/GlFunctions.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace headless {
namespace {

// Every GlContext alive, so that the one current on this thread can be found from its native
// context. Contexts are made and used on one thread.
std::vector<GlContext*>& liveContexts() {
    // Built on first use, so it exists before the first context registers. The pointers do not own
    // their contexts.
    static std::vector<GlContext*> contexts;
    return contexts;
}

}  // namespace

bool parseGlBackend(const std::string& text, GlBackend& backend) {
    if (text == "egl") {
        backend = GlBackend::Egl;
        return true;
    }
    if (text == "glx") {
        backend = GlBackend::Glx;
        return true;
    }
    if (text == "wgl") {
        backend = GlBackend::Wgl;
        return true;
    }
    return false;
}

const char* glBackendName(GlBackend backend) {
    switch (backend) {
        case GlBackend::Egl: return "egl";
        case GlBackend::Glx: return "glx";
        case GlBackend::Wgl: return "wgl";
    }
    return "unknown";
}

GlBackend defaultGlBackend() {
    // Relies on the list being non-empty and having the default first.
    return systemGlBackends().front();
}

GlContext* findCurrentGlContext() {
    const GlContextToken current = currentGlContextToken();
    if (!current) return nullptr;
    for (GlContext* context : liveContexts())
        if (context->token() == current) return context;
    return nullptr;
}

GlContext::GlContext() {
    // The derived part is not built yet, so token() cannot be called on this entry until
    // construction has finished.
    liveContexts().push_back(this);
}

GlContext::~GlContext() {
    auto& contexts = liveContexts();
    contexts.erase(std::remove(contexts.begin(), contexts.end(), this), contexts.end());
}

std::unique_ptr<GlContext> GlContext::create(GlBackend backend, std::string& error) {
    switch (backend) {
        case GlBackend::Egl: return createEgl(error);
        case GlBackend::Glx: return createGlx(error);
        case GlBackend::Wgl: return createWgl(error);
    }
    error = "cannot create an OpenGL context: unknown backend";
    return nullptr;
}

std::unique_ptr<GlContext> GlContext::createDefault(std::string& error) {
    return create(defaultGlBackend(), error);
}

const GlFunctions& GlContext::gl() const {
    if (!functions_) {
        auto functions = std::make_unique<GlFunctions>();
        std::string missing;
        // Loaded into a local table and kept only when complete: after a failure functions_ stays
        // null and the next call tries again.
        if (!functions->load([this](const char* name) { return findGlFunction(name); }, missing))
            throw std::runtime_error(std::string("the ") + glBackendName(backend()) + " context has no " + missing);
        functions_ = std::move(functions);
    }
    return *functions_;
}

static std::string glString(const GlFunctions& gl, GLenum name) {
    const GLubyte* text = gl.GetString(name);
    // GetString gives null on an error, and a std::string must not be built from null.
    return text ? reinterpret_cast<const char*>(text) : "";
}

GlContextDescription GlContext::describe() const {
    const GlFunctions& functions = gl();
    GlContextDescription description;
    description.backend = glBackendName(backend());
    description.vendor = glString(functions, GL_VENDOR);
    description.renderer = glString(functions, GL_RENDERER);
    description.version = glString(functions, GL_VERSION);
    functions.GetIntegerv(GL_MAJOR_VERSION, &description.major);
    functions.GetIntegerv(GL_MINOR_VERSION, &description.minor);
    // Stays 0 if the query fails, which reads as no core profile.
    GLint profileMask = 0;
    functions.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
    description.coreProfile = (profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    return description;
}

}  // namespace headless
