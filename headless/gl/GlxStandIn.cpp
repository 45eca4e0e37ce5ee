// GLX as seen by plug-ins running on an EGL context.
//
// FFGL plug-ins for Linux are usually built against GLEW's GLX flavour, whose glewInit()
// ends with glxewInit(): that asks glXGetCurrentDisplay() for the display of the current
// GLX context and gives up with GLEW_ERROR_NO_GLX_DISPLAY when there is none, as on an EGL
// context, although every GL entry point it loaded works (libglvnd dispatches them to the
// current context whichever window-system API made it current).
//
// ffglhost exports the few GLX functions glxewInit calls (see glx-stand-in.list), so that
// they are found before libGLX's when a plug-in's GLEW is resolved. While a GLX context is
// current, or no EGL context is, they forward to libGLX unchanged. While an EGL context is
// current, glXGetCurrentDisplay answers a stand-in display that the other functions
// recognise: GLX 1.4, no GLX extensions. Nothing ever sends the stand-in to the X library.
// FFGLHOST_NO_GLX_STAND_IN=1 turns it off, to see how a plug-in fares without it.
#include <EGL/egl.h>
#include <GL/glx.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

// Only its address is used.
struct StandInDisplay {
    char unused[64];
} standInDisplayStorage;

Display* standInDisplay() {
    return reinterpret_cast<Display*>(&standInDisplayStorage);
}

bool standInEnabled() {
    static const bool enabled = [] {
        const char* off = std::getenv("FFGLHOST_NO_GLX_STAND_IN");
        return !(off && *off && std::strcmp(off, "0") != 0);
    }();
    return enabled;
}

template <typename Function>
Function libGlx(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using GetCurrentDisplay = Display* (*)();
using QueryVersion = Bool (*)(Display*, int*, int*);
using DisplayString = const char* (*)(Display*, int);
using GetProcAddress = __GLXextFuncPtr (*)(const GLubyte*);

}  // namespace

EXPORTED Display* glXGetCurrentDisplay(void) {
    static const auto real = libGlx<GetCurrentDisplay>("glXGetCurrentDisplay");
    Display* display = real ? real() : nullptr;
    if (display || !standInEnabled() || eglGetCurrentContext() == EGL_NO_CONTEXT) return display;
    return standInDisplay();
}

EXPORTED Bool glXQueryVersion(Display* display, int* major, int* minor) {
    if (display == standInDisplay()) {
        if (major) *major = 1;
        if (minor) *minor = 4;
        return True;
    }
    static const auto real = libGlx<QueryVersion>("glXQueryVersion");
    return real ? real(display, major, minor) : False;
}

EXPORTED const char* glXGetClientString(Display* display, int name) {
    if (display == standInDisplay()) {
        if (name == GLX_VENDOR) return "ffglhost (GLX stand-in on EGL)";
        if (name == GLX_VERSION) return "1.4";
        return "";
    }
    static const auto real = libGlx<DisplayString>("glXGetClientString");
    return real ? real(display, name) : nullptr;
}

EXPORTED const char* glXQueryExtensionsString(Display* display, int screen) {
    if (display == standInDisplay()) return "";
    static const auto real = libGlx<DisplayString>("glXQueryExtensionsString");
    return real ? real(display, screen) : nullptr;
}

namespace {

__GLXextFuncPtr standInFunction(const GLubyte* name) {
    const char* text = reinterpret_cast<const char*>(name);
    if (!text) return nullptr;
    if (std::strcmp(text, "glXGetCurrentDisplay") == 0) return reinterpret_cast<__GLXextFuncPtr>(&glXGetCurrentDisplay);
    if (std::strcmp(text, "glXQueryVersion") == 0) return reinterpret_cast<__GLXextFuncPtr>(&glXQueryVersion);
    if (std::strcmp(text, "glXGetClientString") == 0) return reinterpret_cast<__GLXextFuncPtr>(&glXGetClientString);
    if (std::strcmp(text, "glXQueryExtensionsString") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&glXQueryExtensionsString);
    return nullptr;
}

}  // namespace

EXPORTED __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    if (auto function = standInFunction(name)) return function;
    static const auto real = libGlx<GetProcAddress>("glXGetProcAddressARB");
    return real ? real(name) : nullptr;
}

EXPORTED __GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    if (auto function = standInFunction(name)) return function;
    static const auto real = libGlx<GetProcAddress>("glXGetProcAddress");
    return real ? real(name) : nullptr;
}
