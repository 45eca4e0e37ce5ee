// `ffglhost check-child PLUGIN CALL...`, the hidden mode in which ffglhost makes hostile calls
// for `ffglhost check` in a process of its own. It makes its own GL context (a fork of a
// process holding one would lack the driver's threads), loads the plug-in and makes the named
// calls in order, announcing each on standard output before making it and giving its outcome
// after, each line flushed at once, so that the parent knows which call a crash came from.
// Within a call, every entry into the plug-in's plugMain is announced too, with the function
// code and what it was given, and every return from it, so that a crash names the function:
//
//   @check-call null-record-41
//   @check-function 41 a null record
//   @check-returned
//   @check-result pass answered FF_FAIL
//
// Each line starts on a line of its own; a line that cannot be made (no context, the plug-in
// does not load) is "@check-error MESSAGE".
#pragma once

#include "headless/gl/GlContext.h"

#include <string>
#include <vector>

namespace ffglhost {

constexpr const char* kCheckCallLine = "@check-call ";
constexpr const char* kCheckResultLine = "@check-result ";
constexpr const char* kCheckErrorLine = "@check-error ";
constexpr const char* kCheckFunctionLine = "@check-function ";
constexpr const char* kCheckReturnedLine = "@check-returned";

struct CheckChildOptions {
    std::string pluginPath;
    headless::GlBackend backend = headless::defaultGlBackend();
    std::vector<std::string> calls;
};

// Returns 0 once every call was made, 1 if the child could not begin.
int runCheckChild(const CheckChildOptions& options);

}  // namespace ffglhost
