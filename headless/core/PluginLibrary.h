// A loaded FFGL 2 plug-in file: loaded as a shared library, its plugMain found, identified (function 0) and
// initialised (function 34). Typed wrappers cover the functions that need no instance.
// Destroying it deinitialises the plug-in (function 2) and unloads the file; every
// PluginInstance made from it must be released first.
//
// A plug-in that uses the process's shared GLEW (Linux plug-ins linking libGLEW.so, which
// leave glewInit() to the host) gets that GLEW initialised in each context before its first
// instance there: see prepareCurrentContext().
#pragma once

#include "ffgl/FFGL.h"
#include "headless/core/ParameterDescription.h"
#include "headless/gl/GlContext.h"
#include "headless/os/SharedLibrary.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace headless {

class PluginLibrary;

// Told just before and just after every call into a plug-in's plugMain, process-wide, with the
// call's input: lets a program say which call was in progress, and with what, should the
// plug-in crash. Null (the default): none.
enum class PluginCallStage { Entering, Returned };
using PluginCallObserver = void (*)(const PluginLibrary& library, FFUInt32 functionCode, FFMixed input,
                                    PluginCallStage stage);
void setPluginCallObserver(PluginCallObserver observer);

// Function 0. Name and ID are trimmed copies of the fixed-size fields.
struct PluginIdentity {
    std::string name;
    std::string id;
    FFUInt32 type = FF_EFFECT;
    FFUInt32 apiMajor = 0;
    FFUInt32 apiMinor = 0;
};

// Function 13.
struct PluginExtendedInfo {
    FFUInt32 versionMajor = 0;
    FFUInt32 versionMinor = 0;
    std::string description;
    std::string about;
};

// "effect", "source", "mixer" or "type N".
std::string pluginTypeName(FFUInt32 type);

class PluginLibrary {
public:
    // Loads, identifies and initialises the plug-in at path. On failure returns null and a
    // message naming the file and the cause (missing file, not a shared library, no
    // plugMain, no info, an FFGL 1 plug-in, failed initialisation).
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    const PluginIdentity& identity() const { return identity_; }
    bool hasLogCallback() const { return setLogCallback_ != nullptr; }

    // plugMain itself, for codes without a wrapper.
    FFMixed call(FFUInt32 functionCode, FFMixed input, FFInstanceID instance = nullptr) const;

    std::optional<PluginExtendedInfo> extendedInfo() const;          // 13
    FFUInt32 capability(FFUInt32 capabilityCode) const;              // 10: the raw answer
    bool supports(FFUInt32 capabilityCode) const;                    // 10: answer is FF_SUPPORTED

    FFUInt32 parameterCount() const;                                 // 4
    std::string parameterName(FFUInt32 index) const;                 // 5
    float parameterDefault(FFUInt32 index) const;                    // 6
    std::string parameterDefaultText(FFUInt32 index) const;          // 6, text parameters
    FFUInt32 parameterType(FFUInt32 index) const;                    // 15
    FFUInt32 parameterElementCount(FFUInt32 index) const;            // 31
    std::string parameterElementLabel(FFUInt32 index, FFUInt32 element) const;            // 35
    std::optional<float> parameterElementValue(FFUInt32 index, FFUInt32 element) const;   // 36
    std::optional<RangeStruct> parameterRange(FFUInt32 index) const;  // 41
    bool parameterVisible(FFUInt32 index) const;                     // 45
    FFUInt32 parameterUsage(FFUInt32 index) const;                   // 32
    std::string parameterGroup(FFUInt32 index) const;                // 50

    // Every parameter, described with the functions above (display names left empty: they
    // need an instance, see ParameterTable::fillDisplayNames).
    std::vector<ParameterDescription> describeParameters() const;

    // The shared GLEW the plug-in uses (empty file name: its own static GLEW, or none).
    const std::string& sharedGlewFile() const;
    // Whether the host initialises that GLEW (default yes); turning it off shows how the
    // plug-in fares without.
    void setSharedGlewInitialisation(bool enabled) { initialiseSharedGlew_ = enabled; }
    // True when the plug-in uses a shared GLEW that has not been initialised in the current
    // context: its GL entry points there may still be null.
    bool sharedGlewMissingInCurrentContext() const;
    // Readies the current context for the plug-in: initialises its shared GLEW there once
    // (glewExperimental set, then glewInit). GLX-flavoured GLEW answers
    // GLEW_ERROR_NO_GLX_DISPLAY on an EGL context after loading every GL entry point; that
    // is accepted when the entry points are there. False and the reason otherwise. Does
    // nothing for other plug-ins. PluginInstance::create calls it.
    bool prepareCurrentContext(std::string& error);

    bool initialised() const { return initialised_; }
    // Function 34 / function 2. open() initialises; the destructor deinitialises.
    bool initialise();
    void deinitialise();

private:
    PluginLibrary(std::string path, std::unique_ptr<SharedLibrary> module, FF_Main_FuncPtr plugMain,
                  FF_SetLogCallback_FuncPtr setLogCallback);
    bool readIdentity(std::string& error);

    std::string path_;
    std::unique_ptr<SharedLibrary> module_;
    FF_Main_FuncPtr plugMain_ = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback_ = nullptr;
    PluginIdentity identity_;
    bool initialised_ = false;
    std::optional<SharedGlewEntryPoints> sharedGlew_;
    bool initialiseSharedGlew_ = true;
    std::set<GlContextToken> sharedGlewContexts_;
};

}  // namespace headless
