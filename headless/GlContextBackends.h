// Private to the library: the entry points each context backend provides to GlContext.cpp.
// Kept apart so that GL, EGL, GLX and WGL headers never meet in one translation unit. Each
// system defines only its own.
#pragma once

#include "headless/GlContext.h"

namespace headless::backends {

std::unique_ptr<GlContext> createEglContext(std::string& error);
std::unique_ptr<GlContext> createGlxContext(std::string& error, const std::string& displayName);

GlContextToken currentEglContextToken();
GlContextToken currentGlxContextToken();

std::unique_ptr<GlContext> createWglContext(std::string& error);
GlContextToken currentWglContextToken();

// "the egl backend exists only on Linux": the error for asking for another system's backend.
std::string backendOfAnotherSystem(GlBackend backend, const char* systemName);

}  // namespace headless::backends
