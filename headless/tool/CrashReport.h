// A plug-in that crashes while the host is calling it (SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT on Linux; an unhandled exception or abort() on Windows) ends ffglhost with ONE line
// on standard error: the plug-in's file, the FFGL function being called (number and name),
// the frame, and a hint (its shared GLEW was not initialised, or try the other backend). The
// output files still under their temporary names are deleted first, and the exit status is
// kPluginCrashExitCode.
//
// The line is prepared before every call into the plug-in (the library's PluginCallObserver),
// so that the handler only writes it: it allocates and formats nothing. A crash outside a
// plug-in call is left to the system as before. CrashReportPosix.cpp (sigaction on an
// alternate signal stack) and CrashReportWin32.cpp (an unhandled-exception filter) are the
// handlers; CrashReport.cpp prepares the line.
#pragma once

#include "headless/GlContext.h"

#include <cstdint>
#include <string>

namespace ffglhost {

constexpr int kPluginCrashExitCode = 3;

// Installs the handlers and the call observer. backend is the one plug-ins run on, for the
// hint to try the other.
// backendCanChange false: the command has no --gl choice (the preview's window context).
void reportPluginCrashes(headless::GlBackend backend, bool backendCanChange = true);

// The frame being rendered; until the first one, a crash is "before the first frame".
void setCrashFrame(std::uint64_t index);

// Files being written under a temporary name (see PendingFile), deleted on a crash.
void rememberPendingFile(const std::string& path);
void forgetPendingFile(const std::string& path);

// Text for standard output, written before the crash line should the plug-in crash (what a
// command would have printed had the call not been needed); empty for none.
void setOutputOnCrash(const std::string& text);

}  // namespace ffglhost
