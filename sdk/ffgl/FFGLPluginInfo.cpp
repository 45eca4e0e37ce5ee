/*
 * Fills the module's two identity records once, during construction, and publishes the object
 * through a file-level pointer that Registered() reads. The extended record borrows its texts from
 * the object's own strings, so both records stay valid only as long as the object does.
 */
#include "ffgl/FFGLPluginInfo.h"

namespace {
// Null by constant initialisation, which precedes the constructors of namespace-scope objects, so
// a registration made while loading is not overwritten.
const CFFGLPluginInfo* registeredPlugin = nullptr;

// Copies at most `capacity` characters, stopping after the first zero; the rest of the field
// stays as it was (zero-filled by the record's initialisation).
void copyField(char* field, std::size_t capacity, const char* text) {
    if (!text) return;
    // A text that fills the field gets no terminating zero: "ABCD" in a field of 4 stores just the
    // letters, so readers must stop at the field size.
    for (std::size_t i = 0; i < capacity; ++i) {
        field[i] = text[i];
        if (text[i] == '\0') break;
    }
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL factoryMethod, const char* uniqueId, const char* name,
                                 FFUInt32 apiMajorVersion, FFUInt32 apiMinorVersion, FFUInt32 pluginMajorVersion,
                                 FFUInt32 pluginMinorVersion, FFUInt32 pluginType, const char* descriptionText,
                                 const char* aboutText)
    : factory(factoryMethod), description(descriptionText ? descriptionText : ""), about(aboutText ? aboutText : "") {
    info.APIMajorVersion = apiMajorVersion;
    info.APIMinorVersion = apiMinorVersion;
    copyField(info.PluginUniqueID, sizeof(info.PluginUniqueID), uniqueId);
    copyField(info.PluginName, sizeof(info.PluginName), name);
    info.PluginType = pluginType;

    extendedInfo.PluginMajorVersion = pluginMajorVersion;
    extendedInfo.PluginMinorVersion = pluginMinorVersion;
    // These point into the string members, which must not be changed afterwards.
    extendedInfo.Description = description.c_str();
    extendedInfo.About = about.c_str();
    extendedInfo.FreeFrameExtendedDataSize = 0;
    extendedInfo.FreeFrameExtendedDataBlock = nullptr;

    registeredPlugin = this;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Registered() { return registeredPlugin; }
