// GlContext backend: GLX on an X display (a desktop or Xvfb). Each context opens its own
// connection to the display and renders into a 1x1 pbuffer it never draws to; the plug-in
// and the host draw into framebuffer objects as with EGL.
#include "headless/gl/GlContextBackends.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace headless::backends {
namespace {

// X reports errors asynchronously through a process-wide handler; while a context is being
// created the handler records the code instead of ending the process.
int lastXErrorCode = 0;
// Keeps only the latest code, so the caller resets lastXErrorCode first. The X library ignores the
// value returned here.
int recordXError(Display*, XErrorEvent* event) {
    lastXErrorCode = event->error_code;
    return 0;
}

// Owns the display connection, the pbuffer and the context from construction on; createGlxContext
// hands over all three once nothing more can fail.
class GlxContext final : public BackendContext {
public:
    // The base gets the GLXContext handle along with the function that returns the current one, so
    // the two can be compared directly.
    GlxContext(Display* display, GLXPbuffer pbuffer, GLXContext context)
        : BackendContext(GlBackend::Glx, context, &currentGlxContextToken),
          display_(display),
          pbuffer_(pbuffer),
          context_(context) {}

    ~GlxContext() override {
        // GLX puts off destroying a context that is still current, so it is released first. The
        // display closes last because the calls before it go through that connection.
        releaseCurrent();
        glXDestroyContext(display_, context_);
        glXDestroyPbuffer(display_, pbuffer_);
        XCloseDisplay(display_);
    }

    bool makeCurrent() override {
        if (!glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_)) {
            lastError_ = "glXMakeContextCurrent failed";
            return false;
        }
        return true;
    }

    void releaseCurrent() override {
        // The check keeps this from detaching some other context that has since become current on
        // the thread.
        if (isCurrent()) glXMakeContextCurrent(display_, None, None, nullptr);
    }

    // GLX may return a non-null address even for a function the context does not support, so
    // non-null alone proves nothing.
    GlFunctionAddress findGlFunction(const char* name) const override {
        return reinterpret_cast<GlFunctionAddress>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

private:
    Display* display_;
    GLXPbuffer pbuffer_;
    GLXContext context_;
};

// Mirrors how XOpenDisplay chooses: an empty name is passed to it as null, which makes it read
// DISPLAY. The error then names the display that was really tried, such as ':99' (from DISPLAY).
std::string describeDisplayName(const std::string& displayName) {
    if (!displayName.empty()) return "'" + displayName + "'";
    const char* fromEnvironment = std::getenv("DISPLAY");
    return fromEnvironment ? "'" + std::string(fromEnvironment) + "' (from DISPLAY)" : "(DISPLAY is not set)";
}

}  // namespace

// Returns null with the reason in error on failure. On success the context exists but is not yet
// current; the caller still has to call makeCurrent().
std::unique_ptr<GlContext> createGlxContext(std::string& error, const std::string& displayName) {
    const std::string prefix = "cannot create an OpenGL 4.1 core context with GLX: ";
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) {
        error = prefix + "cannot open X display " + describeDisplayName(displayName) +
                "; start an X server (e.g. Xvfb :99) and set DISPLAY";
        return nullptr;
    }
    // Usable only between opening the display and handing it to GlxContext. It closes nothing but
    // the connection.
    auto fail = [&](const std::string& why) -> std::unique_ptr<GlContext> {
        XCloseDisplay(display);
        error = prefix + why;
        return nullptr;
    };

    const int screen = DefaultScreen(display);
    // The extension string has to be asked, as the address lookup below can succeed on a server
    // without the extension.
    if (!hasExtension(glXQueryExtensionsString(display, screen), "GLX_ARB_create_context_profile"))
        return fail("the X server's GLX lacks GLX_ARB_create_context_profile");
    auto createContextAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!createContextAttribs) return fail("glXCreateContextAttribsARB is not available");

    const int configAttributes[] = {
        GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        None,
    };
    int configCount = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, configAttributes, &configCount);
    if (!configs || configCount < 1) {
        if (configs) XFree(configs);
        return fail("no GLX framebuffer config supports pbuffers");
    }
    // XFree releases only the array; the config handle copied out of it stays valid while the
    // display is open.
    GLXFBConfig config = configs[0];
    XFree(configs);

    const int contextAttributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB, 4,
        GLX_CONTEXT_MINOR_VERSION_ARB, 1,
        GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
        None,
    };
    // The variable is process-wide and may still hold the code of an earlier attempt.
    lastXErrorCode = 0;
    auto previousHandler = XSetErrorHandler(recordXError);
    GLXContext context = createContextAttribs(display, config, nullptr, True, contextAttributes);
    // Waits until the server has handled the request, so that an error it raises arrives while
    // recordXError is installed. Without this it could reach the previous handler, and Xlib's
    // default one ends the process.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    // Both signs count: the call can return null without an X error, which reports code 0, or an
    // error can arrive although a handle came back.
    if (!context || lastXErrorCode != 0)
        return fail("glXCreateContextAttribsARB failed (X error " + std::to_string(lastXErrorCode) + ")");

    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
    if (!pbuffer) {
        // fail() knows only about the display, so the context goes here, while the connection is
        // still open.
        glXDestroyContext(display, context);
        return fail("glXCreatePbuffer failed");
    }
    return std::make_unique<GlxContext>(display, pbuffer, context);
}

// Null when no GLX context is current on the calling thread.
GlContextToken currentGlxContextToken() {
    return glXGetCurrentContext();
}

}  // namespace headless::backends
