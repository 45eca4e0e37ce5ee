// A plug-in made ready to render: loaded, given a GL context of the chosen backend and
// instantiated, with what the plug-in printed meanwhile kept for the error message when a
// step fails. Failures name the step, quote the plug-in and suggest the other GL backend
// where that could help.
#pragma once

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"

#include <memory>
#include <string>

namespace ffglhost {

// The version ffglhost gives plug-ins with its name (function 26).
constexpr const char* kHostVersion = "1.1";

struct PluginSession {
    // Declared in this order so that they go in reverse: instance, context, library.
    std::unique_ptr<headless::PluginLibrary> library;
    std::unique_ptr<headless::GlContext> context;
    std::unique_ptr<headless::PluginInstance> instance;

    PluginSession() = default;
    PluginSession(PluginSession&&) = default;
    PluginSession& operator=(PluginSession&&) = default;
    ~PluginSession();
};

// What the environment asks of a loaded plug-in: FFGLHOST_NO_SHARED_GLEW_INIT=1 leaves its
// shared GLEW uninitialised (to see how it fares without).
void followEnvironment(headless::PluginLibrary& library);

bool openPluginLibrary(const std::string& path, PluginSession& session, bool quiet, std::string& error);
bool startPluginInstance(PluginSession& session, headless::GlBackend backend, std::uint32_t width,
                         std::uint32_t height, bool quiet, std::string& error);
// The same in a context made by the caller (a window's, say), which the session then owns.
bool startPluginInstance(PluginSession& session, std::unique_ptr<headless::GlContext> context, std::uint32_t width,
                         std::uint32_t height, bool quiet, std::string& error);

// The instance alone, in the context current now (another plug-in's, in a chain), which the
// session does not own. hint is appended to the error.
bool instantiateInCurrentContext(PluginSession& session, std::uint32_t width, std::uint32_t height, bool quiet,
                                 const std::string& hint, std::string& error);

// " (if the plug-in needs a GLX context, try --gl glx)" or the EGL counterpart.
std::string otherBackendHint(headless::GlBackend backend);

}  // namespace ffglhost
