/*
 * Takes a plug-in from a path to a live instance in two stages: openPluginLibrary() fills
 * session.library, then a start function fills the context and the instance. Both
 * startPluginInstance() overloads meet in startInstance(), which makes the context current and
 * goes on to instantiateInCurrentContext(). The library has to be open before that, since creating
 * the instance dereferences it. Each stage captures what is printed meanwhile and puts it in the
 * error or passes it to standard error.
 */
#include "headless/session/PluginSession.h"

#include "headless/os/CapturedOutput.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace ffglhost {
namespace {

// Appends what the plug-in printed, indented, or passes it on when all went well.
std::string withPluginText(const std::string& message, const std::string& pluginText) {
    if (pluginText.empty()) return message;
    std::string indented;
    std::size_t start = 0;
    // Prefixes line by line: "a\nb" becomes "\n  | a\n  | b". The last piece has no newline after
    // it and ends the loop.
    while (start < pluginText.size()) {
        const auto end = pluginText.find('\n', start);
        indented += "\n  | " + pluginText.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return message + "\nthe plug-in said:" + indented;
}

bool startInstance(PluginSession& session, std::unique_ptr<headless::GlContext> context, std::uint32_t width,
                   std::uint32_t height, bool quiet, const std::string& hint, std::string& error);

void passOn(const std::string& pluginText, bool quiet) {
    if (!pluginText.empty() && !quiet) std::cerr << pluginText << '\n';
}

}  // namespace

PluginSession::~PluginSession() {
    // release() needs the session's own context to be current. A session filled by
    // instantiateInCurrentContext() alone has no context and skips this step.
    if (instance && context && context->makeCurrent()) instance->release();
    // The order matters: the instance goes while its context and the library's code are still
    // there.
    instance.reset();
    context.reset();
    library.reset();
}

// What to try next when a plug-in fails in one backend's context; nothing where the system has
// only the one backend (Windows: WGL).
std::string otherBackendHint(headless::GlBackend backend) {
    switch (backend) {
        case headless::GlBackend::Egl:
            return " (if the plug-in needs a GLX context, try --gl glx on an X display, e.g. under Xvfb)";
        case headless::GlBackend::Glx: return " (to run without an X display, try --gl egl)";
        case headless::GlBackend::Wgl: return "";
    }
    return "";
}

void followEnvironment(headless::PluginLibrary& library) {
    const char* off = std::getenv("FFGLHOST_NO_SHARED_GLEW_INIT");
    // Shared initialisation stays on when the variable is unset, empty or "0"; other values, "1"
    // or "no" alike, turn it off.
    library.setSharedGlewInitialisation(!(off && *off && std::strcmp(off, "0") != 0));
}

bool openPluginLibrary(const std::string& path, PluginSession& session, bool quiet, std::string& error) {
    CapturedOutput captured;
    session.library = headless::PluginLibrary::open(path, error);
    // Stopped before either branch, so that passOn() writes to the real standard error and not
    // into the capture.
    const std::string pluginText = captured.stop();
    if (!session.library) {
        error = withPluginText(error, pluginText);
        return false;
    }
    followEnvironment(*session.library);
    passOn(pluginText, quiet);
    return true;
}

bool startPluginInstance(PluginSession& session, headless::GlBackend backend, std::uint32_t width,
                         std::uint32_t height, bool quiet, std::string& error) {
    std::unique_ptr<headless::GlContext> context = headless::GlContext::create(backend, error);
    if (!context) return false;
    // The hint is added only if instantiation fails; a context that cannot be created or made
    // current reports its own error alone.
    return startInstance(session, std::move(context), width, height, quiet, otherBackendHint(backend), error);
}

// A context made by the caller is the only one there is: no other backend to suggest.
bool startPluginInstance(PluginSession& session, std::unique_ptr<headless::GlContext> context, std::uint32_t width,
                         std::uint32_t height, bool quiet, std::string& error) {
    return startInstance(session, std::move(context), width, height, quiet, "", error);
}

bool instantiateInCurrentContext(PluginSession& session, std::uint32_t width, std::uint32_t height, bool quiet,
                                 const std::string& hint, std::string& error) {
    CapturedOutput captured;
    session.instance = headless::PluginInstance::create(*session.library, width, height, error);
    const std::string pluginText = captured.stop();
    if (!session.instance) {
        error = withPluginText(error + hint, pluginText);
        return false;
    }
    passOn(pluginText, quiet);
    return true;
}

namespace {

bool startInstance(PluginSession& session, std::unique_ptr<headless::GlContext> context, std::uint32_t width,
                   std::uint32_t height, bool quiet, const std::string& hint, std::string& error) {
    // The session owns the context from here on, even when a later step fails.
    session.context = std::move(context);
    if (!session.context->makeCurrent()) {
        error = session.context->lastError();
        return false;
    }
    return instantiateInCurrentContext(session, width, height, quiet, hint, error);
}

}  // namespace

}  // namespace ffglhost
