// GlContext backend: WGL on a hidden window. Each context has a window of its own (never
// shown) whose device context gives it a pixel format; the plug-in and the host draw into
// framebuffer objects, as with EGL and GLX. A 4.1 core context needs
// wglCreateContextAttribsARB, which only a current context can hand out: a temporary legacy
// context on the same window provides it and is deleted straight away.
#include "headless/gl/GlContextBackends.h"

#include "headless/os/Win32ErrorText.h"

#include <windows.h>

// gl.h only for the GL types that wglext.h uses: every GL call goes through findGlFunction.
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdint>
#include <cstdio>

namespace headless::backends {
namespace {

const wchar_t* const kWindowClassName = L"VyrHeadlessGlContextWindow";

// The module this code is in (the program, or a DLL that links the library).
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// Registered once per process, the first time a context is made, and kept. CS_OWNDC gives
// each window a device context of its own that keeps its pixel format.
bool registerWindowClass(std::string& error) {
    static const DWORD failure = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = thisModule();
        windowClass.lpszClassName = kWindowClassName;
        if (RegisterClassExW(&windowClass)) return DWORD(ERROR_SUCCESS);
        const DWORD code = GetLastError();
        return code == ERROR_CLASS_ALREADY_EXISTS ? DWORD(ERROR_SUCCESS) : code;
    }();
    if (failure != ERROR_SUCCESS) error = "RegisterClassExW failed: " + win32ErrorText(failure);
    return failure == ERROR_SUCCESS;
}

// A window that is never shown, and its device context.
class HiddenWindow {
public:
    HiddenWindow() = default;
    ~HiddenWindow() {
        if (dc_) ReleaseDC(window_, dc_);
        if (window_) DestroyWindow(window_);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    bool open(std::string& error) {
        if (!registerWindowClass(error)) return false;
        window_ = CreateWindowExW(0, kWindowClassName, L"ffgl headless", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
                                  WS_CLIPCHILDREN, 0, 0, 16, 16, nullptr, nullptr, thisModule(), nullptr);
        if (!window_) {
            error = "CreateWindowExW failed: " + win32ErrorText(GetLastError());
            return false;
        }
        dc_ = GetDC(window_);
        if (!dc_) {
            error = "GetDC failed: " + win32ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    HDC dc() const { return dc_; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

bool setPixelFormat(HDC dc, std::string& error) {
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    wanted.cDepthBits = 24;
    wanted.cStencilBits = 8;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &wanted);
    if (format == 0) {
        error = "no pixel format supports OpenGL (ChoosePixelFormat: " + win32ErrorText(GetLastError()) + ")";
        return false;
    }
    PIXELFORMATDESCRIPTOR chosen = {};
    DescribePixelFormat(dc, format, sizeof chosen, &chosen);
    if (!SetPixelFormat(dc, format, &chosen)) {
        error = "SetPixelFormat failed: " + win32ErrorText(GetLastError());
        return false;
    }
    return true;
}

// Puts back, at the end of a scope, the context (and its device context) that was current on
// this thread at its start, or none: making a context must not change which one is current.
class KeepCurrentContext {
public:
    KeepCurrentContext() : dc_(wglGetCurrentDC()), context_(wglGetCurrentContext()) {}
    ~KeepCurrentContext() { wglMakeCurrent(context_ ? dc_ : nullptr, context_); }
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

private:
    HDC dc_;
    HGLRC context_;
};

// wglCreateContextAttribsARB, as the driver behind the window's pixel format provides it;
// null (and why) if it does not.
PFNWGLCREATECONTEXTATTRIBSARBPROC findCreateContextAttribs(HDC dc, std::string& error) {
    HGLRC temporary = wglCreateContext(dc);
    if (!temporary) {
        error = "wglCreateContext failed for the temporary context: " + win32ErrorText(GetLastError());
        return nullptr;
    }
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
    {
        KeepCurrentContext previous;
        if (!wglMakeCurrent(dc, temporary)) {
            error = "wglMakeCurrent failed for the temporary context: " + win32ErrorText(GetLastError());
        } else {
            createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
                reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
            if (!createContextAttribs)
                error = "the driver has no wglCreateContextAttribsARB (WGL_ARB_create_context), so no core profile";
        }
    }
    wglDeleteContext(temporary);
    return createContextAttribs;
}

// The code wglCreateContextAttribsARB leaves in GetLastError, by its WGL_ARB_create_context
// name where it has one (drivers may set the upper bits, as for an HRESULT).
std::string createContextFailure(DWORD code) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%lX", static_cast<unsigned long>(code));
    std::string text = std::string("GetLastError ") + number;
    switch (code & 0xFFFF) {
        case ERROR_INVALID_VERSION_ARB: return text + ", ERROR_INVALID_VERSION_ARB";
        case ERROR_INVALID_PROFILE_ARB: return text + ", ERROR_INVALID_PROFILE_ARB";
        default: return text;
    }
}

// Functions up to GL 1.1 are exported by opengl32.dll and unknown to wglGetProcAddress, which
// some drivers answer with a small number instead of null.
bool isRealAddress(PROC address) {
    const auto value = reinterpret_cast<std::intptr_t>(address);
    return !(value == 0 || value == 1 || value == 2 || value == 3 || value == -1);
}

class WglContext final : public BackendContext {
public:
    WglContext(std::unique_ptr<HiddenWindow> window, HGLRC context)
        : BackendContext(GlBackend::Wgl, context, &currentWglContextToken),
          window_(std::move(window)),
          context_(context),
          openGl32_(GetModuleHandleW(L"opengl32.dll")) {}

    ~WglContext() override {
        releaseCurrent();
        wglDeleteContext(context_);
    }

    bool makeCurrent() override {
        if (!wglMakeCurrent(window_->dc(), context_)) {
            lastError_ = "wglMakeCurrent failed: " + win32ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    void releaseCurrent() override {
        if (isCurrent()) wglMakeCurrent(nullptr, nullptr);
    }

    GlFunctionAddress findGlFunction(const char* name) const override {
        PROC address = wglGetProcAddress(name);
        if (!isRealAddress(address)) address = openGl32_ ? GetProcAddress(openGl32_, name) : nullptr;
        return reinterpret_cast<GlFunctionAddress>(address);
    }

private:
    std::unique_ptr<HiddenWindow> window_;
    HGLRC context_;
    HMODULE openGl32_;
};

}  // namespace

std::unique_ptr<GlContext> createWglContext(std::string& error) {
    const std::string prefix = "cannot create an OpenGL 4.1 core context with WGL: ";
    std::string reason;
    auto window = std::make_unique<HiddenWindow>();
    if (!window->open(reason) || !setPixelFormat(window->dc(), reason)) {
        error = prefix + reason;
        return nullptr;
    }
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = findCreateContextAttribs(window->dc(), reason);
    if (!createContextAttribs) {
        error = prefix + reason;
        return nullptr;
    }
    const int attributes[] = {
        WGL_CONTEXT_MAJOR_VERSION_ARB, 4,
        WGL_CONTEXT_MINOR_VERSION_ARB, 1,
        WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
        0,
    };
    HGLRC context = createContextAttribs(window->dc(), nullptr, attributes);
    if (!context) {
        error = prefix + "wglCreateContextAttribsARB refused it (" + createContextFailure(GetLastError()) + ")";
        return nullptr;
    }
    return std::make_unique<WglContext>(std::move(window), context);
}

GlContextToken currentWglContextToken() {
    return wglGetCurrentContext();
}

}  // namespace headless::backends
