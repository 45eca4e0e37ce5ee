// Private to the library: the entry points each context backend provides to the system's
// GlContextSystem*.cpp, which picks them.
// Kept apart so that GL, EGL, GLX and WGL headers never meet in one translation unit. Each
// system defines only its own.
#pragma once

#include "headless/gl/GlContext.h"

namespace headless::backends {

std::unique_ptr<GlContext> createEglContext(std::string& error);
std::unique_ptr<GlContext> createGlxContext(std::string& error, const std::string& displayName);

GlContextToken currentEglContextToken();
GlContextToken currentGlxContextToken();

std::unique_ptr<GlContext> createWglContext(std::string& error);
GlContextToken currentWglContextToken();

// What the contexts of every backend keep alike: the token of their native context, compared
// with the one current on this thread, and the reason their last call failed.
class BackendContext : public GlContext {
public:
    using CurrentToken = GlContextToken (*)();
    BackendContext(GlBackend backend, GlContextToken token, CurrentToken currentToken)
        : backend_(backend), token_(token), currentToken_(currentToken) {}

    bool isCurrent() const override { return currentToken_() == token_; }
    GlBackend backend() const override { return backend_; }
    GlContextToken token() const override { return token_; }
    const std::string& lastError() const override { return lastError_; }

protected:
    std::string lastError_;

private:
    GlBackend backend_;
    GlContextToken token_;
    CurrentToken currentToken_;
};

// Whether a space-separated extension list (EGL, GLX or WGL) names the extension.
bool hasExtension(const char* extensionList, const char* name);

// "the egl backend exists only on Linux": the error for asking for another system's backend.
std::string backendOfAnotherSystem(GlBackend backend, const char* systemName);

}  // namespace headless::backends
