// Loading the GL entry points (GLEW), once per process.
#pragma once

#include <string>
#include <vector>

namespace host {

// Loads the entry points the first time it is called with a GL context current and answers
// the same result for the life of the process. GLEW built for GLX answers
// GLEW_ERROR_NO_GLX_DISPLAY on an EGL context even though it loaded the GL functions; that
// answer is accepted only when every entry point the plug-in uses is present.
bool EnsureGlEntryPoints();

// Names of the entry points the plug-in uses that are not loaded now (empty when all are).
std::vector<std::string> MissingGlEntryPoints();

// Names of every entry point the plug-in relies on.
std::vector<std::string> RequiredGlEntryPoints();

}  // namespace host
