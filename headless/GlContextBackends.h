// Private to the library: the entry points each context backend provides to GlContext.cpp.
// Kept apart so that GL, EGL and GLX headers never meet in one translation unit.
#pragma once

#include "headless/GlContext.h"

namespace headless::backends {

std::unique_ptr<GlContext> createEglContext(std::string& error);
std::unique_ptr<GlContext> createGlxContext(std::string& error, const std::string& displayName);

GlContextToken currentEglContextToken();
GlContextToken currentGlxContextToken();

}  // namespace headless::backends
