#include "headless/session/CrashReport.h"

#include "headless/core/FfglCallArguments.h"
#include "headless/core/FfglFunctionNames.h"
#include "headless/core/PluginLibrary.h"
#include "headless/os/CrashHandler.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace ffglhost {
namespace {

headless::GlBackend crashBackend = headless::defaultGlBackend();
bool frameStarted = false;
std::uint64_t frame = 0;

// The file name of the plug-in last called, kept so that calls do not rebuild it.
const headless::PluginLibrary* namedLibrary = nullptr;
std::string libraryFileName;
std::string sharedGlewFileName;

std::string fileNameOf(const std::string& path) {
    return std::filesystem::u8path(path).filename().u8string();
}

bool suggestOtherBackend = true;

// Nothing where the system has only the one backend (Windows: WGL).
const char* otherBackend(headless::GlBackend backend) {
    switch (backend) {
        case headless::GlBackend::Egl: return "glx";
        case headless::GlBackend::Glx: return "egl";
        case headless::GlBackend::Wgl: return nullptr;
    }
    return nullptr;
}

// The parameter a call was about, which is what an author needs to find the fault; the sizes
// and times of other calls say little more than the frame does, and are not put in words on
// every frame for nothing.
std::string parameterArguments(FFUInt32 functionCode, FFMixed input) {
    if (!headless::callNamesParameter(functionCode)) return {};
    const std::string arguments = headless::describeCallArguments(functionCode, input);
    return arguments.rfind("index ", 0) == 0 ? ", given " + arguments : std::string();
}

void prepareLine(const headless::PluginLibrary& library, FFUInt32 functionCode, FFMixed input,
                 headless::PluginCallStage stage) {
    PreparedCrashLine& line = crashLineToPrepare();
    if (stage == headless::PluginCallStage::Returned) {
        line.insideCall = 0;
        return;
    }
    if (namedLibrary != &library) {
        namedLibrary = &library;
        libraryFileName = fileNameOf(library.path());
        sharedGlewFileName = fileNameOf(library.sharedGlewFile());
    }
    line.insideCall = 0;  // while the line is being rewritten
    std::snprintf(line.before, sizeof line.before, "ffglhost: plug-in %s crashed (", libraryFileName.c_str());
    char when[64];
    if (frameStarted)
        std::snprintf(when, sizeof when, "at frame %" PRIu64, frame);
    else
        std::snprintf(when, sizeof when, "before the first frame");
    std::string hint;
    if (library.sharedGlewMissingInCurrentContext()) {
        hint = "; GLEW not initialised: the plug-in uses the shared " + sharedGlewFileName +
               " and leaves glewInit to the host";
    } else if (const char* other = suggestOtherBackend ? otherBackend(crashBackend) : nullptr) {
        hint = std::string("; try the other backend: --gl ") + other;
    }
    std::snprintf(line.after, sizeof line.after, ") in function %u (%s) %s%s%s\n", unsigned(functionCode),
                  headless::ffglFunctionName(functionCode), when, parameterArguments(functionCode, input).c_str(),
                  hint.c_str());
    line.insideCall = 1;
}

}  // namespace

void reportPluginCrashes(headless::GlBackend backend, bool backendCanChange) {
    crashBackend = backend;
    suggestOtherBackend = backendCanChange;
    installCrashHandler();
    headless::setPluginCallObserver(&prepareLine);
}

void setCrashFrame(std::uint64_t index) {
    frameStarted = true;
    frame = index;
}

}  // namespace ffglhost
