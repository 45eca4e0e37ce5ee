// An offscreen OpenGL 4.1 core context that a plug-in can render in. Backends: on Linux, EGL
// on Mesa's surfaceless platform (no display at all) and GLX on an X display (e.g. Xvfb); on
// Windows, WGL on a hidden window. Several contexts may exist at once; each is made current
// in turn on the calling thread.
//
// Nothing here belongs to a window system: the backends are in EglContext.cpp,
// GlxContext.cpp and WglContext.cpp; GlContextSystemLinux.cpp and GlContextSystemWindows.cpp pick the
// ones of their system.
#pragma once

#include "headless/gl/GlFunctionAddress.h"

#include <memory>
#include <string>
#include <vector>

namespace headless {

enum class GlBackend { Egl, Glx, Wgl };

// "egl" / "glx" / "wgl" <-> GlBackend. Returns false for any other text.
bool parseGlBackend(const std::string& text, GlBackend& backend);
const char* glBackendName(GlBackend backend);

// The backends this system has (EGL and GLX on Linux, WGL on Windows), the default first.
std::vector<GlBackend> systemGlBackends();
// The one to use when nothing else is asked for: EGL on Linux, WGL on Windows.
GlBackend defaultGlBackend();

// Opaque identity of a native context (EGLContext / GLXContext / HGLRC); only compared.
using GlContextToken = const void*;

// The native context current on this thread, whichever backend made it current; null if none.
GlContextToken currentGlContextToken();

struct GlFunctions;
class GlContext;

// The GlContext whose native context is current on this thread; null if none is, or if the
// current one was not made by GlContext.
GlContext* findCurrentGlContext();

// What the driver reports once a context is current.
struct GlContextDescription {
    std::string backend;
    std::string vendor;
    std::string renderer;
    std::string version;
    int major = 0;
    int minor = 0;
    bool coreProfile = false;
};

class GlContext {
public:
    virtual ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Each answers null and the reason when no context can be made, and also when the backend
    // does not exist on this system.
    // EGL on EGL_PLATFORM_SURFACELESS_MESA; no window system needed. Linux only.
    static std::unique_ptr<GlContext> createEgl(std::string& error);
    // GLX on the X display named (empty: $DISPLAY), rendering into a 1x1 pbuffer. Linux only.
    static std::unique_ptr<GlContext> createGlx(std::string& error, const std::string& displayName = "");
    // WGL on a hidden window of its own. Windows only.
    static std::unique_ptr<GlContext> createWgl(std::string& error);
    static std::unique_ptr<GlContext> create(GlBackend backend, std::string& error);
    // The system's default backend (defaultGlBackend()).
    static std::unique_ptr<GlContext> createDefault(std::string& error);

    // Makes this context current on the calling thread. False (and error text) on failure.
    virtual bool makeCurrent() = 0;
    // Leaves no context current on the calling thread (only if this one is current).
    virtual void releaseCurrent() = 0;
    virtual bool isCurrent() const = 0;
    virtual GlBackend backend() const = 0;
    virtual GlContextToken token() const = 0;
    virtual const std::string& lastError() const = 0;

    // Looks a GL function up the backend's way. Finds GL 1.1 functions as well as later ones.
    virtual GlFunctionAddress findGlFunction(const char* name) const = 0;

    // The GL functions the host calls, looked up once, the first time they are asked for; the
    // context must be current then. Throws std::runtime_error if the context lacks one.
    const GlFunctions& gl() const;

    // Queries the driver; the context must be current.
    GlContextDescription describe() const;

protected:
    GlContext();

private:
    mutable std::unique_ptr<GlFunctions> functions_;
};

// Makes a context current for a scope and releases it on exit.
class CurrentGlContext {
public:
    explicit CurrentGlContext(GlContext& context) : context_(context), ok_(context.makeCurrent()) {}
    ~CurrentGlContext() { if (ok_) context_.releaseCurrent(); }
    CurrentGlContext(const CurrentGlContext&) = delete;
    CurrentGlContext& operator=(const CurrentGlContext&) = delete;
    bool ok() const { return ok_; }

private:
    GlContext& context_;
    bool ok_;
};

}  // namespace headless
