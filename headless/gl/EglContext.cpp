// GlContext backend: EGL on Mesa's surfaceless platform. Needs no window system, no device
// node and no GPU: with llvmpipe it renders on the CPU. The context has no surface of its
// own (EGL_KHR_surfaceless_context); everything is drawn into framebuffer objects.
#include "headless/gl/GlContextBackends.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace headless::backends {
namespace {

const char* eglErrorName(EGLint code) {
    switch (code) {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: return "unknown EGL error";
    }
}

std::string eglFailure(const char* call) {
    return std::string(call) + " failed (" + eglErrorName(eglGetError()) + ")";
}

// One EGLDisplay serves every context: EGL hands out the same display for the same platform,
// so terminating it for one context would pull it from under the others. The first context
// initialises it and the last one to go terminates it. Contexts are made on one thread.
class SurfacelessDisplay {
public:
    static EGLDisplay acquire(std::string& error) {
        if (users_ == 0) {
            const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
            if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
                error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing; is Mesa's libEGL installed?)";
                return EGL_NO_DISPLAY;
            }
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (!getPlatformDisplay) {
                error = "EGL does not provide eglGetPlatformDisplayEXT";
                return EGL_NO_DISPLAY;
            }
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display == EGL_NO_DISPLAY) {
                error = eglFailure("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
                return EGL_NO_DISPLAY;
            }
            EGLint major = 0;
            EGLint minor = 0;
            if (!eglInitialize(display, &major, &minor)) {
                error = eglFailure("eglInitialize");
                return EGL_NO_DISPLAY;
            }
            display_ = display;
        }
        ++users_;
        return display_;
    }

    static void release() {
        if (users_ > 0 && --users_ == 0) {
            eglTerminate(display_);
            eglReleaseThread();
            display_ = EGL_NO_DISPLAY;
        }
    }

private:
    static inline EGLDisplay display_ = EGL_NO_DISPLAY;
    static inline int users_ = 0;
};

class EglContext final : public BackendContext {
public:
    EglContext(EGLDisplay display, EGLContext context)
        : BackendContext(GlBackend::Egl, context, &currentEglContextToken), display_(display), context_(context) {}

    ~EglContext() override {
        releaseCurrent();
        eglDestroyContext(display_, context_);
        SurfacelessDisplay::release();
    }

    bool makeCurrent() override {
        // The bound client API is per thread; bind it every time in case something else
        // on this thread switched to OpenGL ES.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            lastError_ = eglFailure("eglBindAPI(EGL_OPENGL_API)");
            return false;
        }
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            lastError_ = eglFailure("eglMakeCurrent");
            return false;
        }
        return true;
    }

    void releaseCurrent() override {
        if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    GlFunctionAddress findGlFunction(const char* name) const override {
        // EGL 1.5 (and EGL_KHR_get_all_proc_addresses) answers for core functions too.
        return reinterpret_cast<GlFunctionAddress>(eglGetProcAddress(name));
    }

private:
    EGLDisplay display_;
    EGLContext context_;
};

// Mesa creates contexts without a config when EGL_KHR_no_config_context is there; otherwise
// any config that can render OpenGL will do, since nothing is ever drawn to a surface.
bool chooseConfig(EGLDisplay display, EGLConfig& config, std::string& error) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (hasExtension(extensions, "EGL_KHR_no_config_context")) {
        config = EGL_NO_CONFIG_KHR;
        return true;
    }
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        error = "no EGL config renders OpenGL (" + std::string(eglErrorName(eglGetError())) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<GlContext> createEglContext(std::string& error) {
    const std::string prefix = "cannot create an OpenGL 4.1 core context with EGL (surfaceless): ";
    std::string reason;
    EGLDisplay display = SurfacelessDisplay::acquire(reason);
    if (display == EGL_NO_DISPLAY) {
        error = prefix + reason;
        return nullptr;
    }
    auto fail = [&](const std::string& why) -> std::unique_ptr<GlContext> {
        SurfacelessDisplay::release();
        error = prefix + why;
        return nullptr;
    };
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return fail("the display lacks EGL_KHR_surfaceless_context");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(eglFailure("eglBindAPI(EGL_OPENGL_API)"));

    EGLConfig config = nullptr;
    if (!chooseConfig(display, config, reason)) return fail(reason);

    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 4,
        EGL_CONTEXT_MINOR_VERSION, 1,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return fail(eglFailure("eglCreateContext"));
    return std::make_unique<EglContext>(display, context);
}

GlContextToken currentEglContextToken() {
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

}  // namespace headless::backends
