// The identity a plug-in module hands to its host (functions 0 and 13) and the factory that
// makes its plug-in objects. A module defines exactly one of these at namespace scope; its
// constructor, run when the library is loaded, fills the records and registers the factory.
#pragma once

#include <string>

#include "ffgl/FFGL.h"

class CFFGLPlugin;

// Makes a new default-constructed plug-in object; answers FF_SUCCESS or FF_FAIL.
using FPCREATEINSTANCEGL = FFUInt32 (*)(CFFGLPlugin** outInstance);

class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const char* uniqueId, const char* name, FFUInt32 apiMajorVersion,
                    FFUInt32 apiMinorVersion, FFUInt32 pluginMajorVersion, FFUInt32 pluginMinorVersion,
                    FFUInt32 pluginType, const char* description, const char* about);

    CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
    CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

    const PluginInfoStruct* GetPluginInfo() const { return &info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo; }
    FPCREATEINSTANCEGL GetFactoryMethod() const { return factory; }

    // The module's registered plug-in, or null when none was defined.
    static const CFFGLPluginInfo* Registered();

private:
    FPCREATEINSTANCEGL factory;
    std::string description;
    std::string about;
    PluginInfoStruct info{};
    PluginExtendedInfoStruct extendedInfo{};
};

// Factory helper: `CreateInstance<MyEffect>` is a FPCREATEINSTANCEGL.
template <class PluginClass>
FFUInt32 CreateInstance(CFFGLPlugin** outInstance) {
    if (!outInstance) return FF_FAIL;
    try {
        *outInstance = new PluginClass();
    } catch (...) {
        *outInstance = nullptr;
        return FF_FAIL;
    }
    return FF_SUCCESS;
}
