// A plug-in that crashes while the host is calling it (SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT on Linux; an unhandled exception or abort() on Windows) ends ffglhost with ONE line
// on standard error: the plug-in's file, the FFGL function being called (number and name),
// the frame, and a hint (its shared GLEW was not initialised, or try the other backend). The
// output files still under their temporary names are deleted first, and the exit status is
// kPluginCrashExitCode.
//
// The line is prepared here before every call into the plug-in (the library's
// PluginCallObserver), so that the system's handler (os/CrashHandler) only writes it. A crash
// outside a plug-in call is left to the system as before.
#pragma once

#include "headless/gl/GlContext.h"
#include "headless/os/CrashHandler.h"

#include <cstdint>

namespace ffglhost {

// Installs the handlers and the call observer. backend is the one plug-ins run on, for the
// hint to try the other.
// backendCanChange false: the command has no --gl choice (the preview's window context).
void reportPluginCrashes(headless::GlBackend backend, bool backendCanChange = true);

// The frame being rendered; until the first one, a crash is "before the first frame".
void setCrashFrame(std::uint64_t index);

}  // namespace ffglhost
