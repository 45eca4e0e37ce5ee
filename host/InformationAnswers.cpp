/*
 * Answers what a host asks about the plug-in as a whole. Identity records come from the registered
 * CFFGLPluginInfo and need no object, while capabilities are read from the prototype and input
 * status from the named instance. The routing table guarantees an object for those two codes, so
 * it is dereferenced without a check.
 */
#include "ffgl/FFGLPluginInfo.h"
#include "host/FamilyAnswers.h"

namespace host {
namespace {

// An unknown capability reads as 0, the same as an unsupported one, not as FF_FAIL.
FFUInt32 capability(const CFFGLPlugin& source, FFUInt32 which) {
    switch (which) {
        case FF_CAP_SET_TIME: return source.GetTimeSupported() ? 1 : 0;
        case FF_CAP_MINIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(source.GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(source.GetMaxInputs());
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION: return source.GetTopLeftTextureOrientationSupported() ? 1 : 0;
        default: return 0;
    }
}

// Zeroes the size before failing, so a host that reads the record anyway finds an empty picture.
FFMixed noThumbnail(GetThumbnailStruct* thumbnail) {
    if (thumbnail) {
        thumbnail->width = 0;
        thumbnail->height = 0;
    }
    return kFail;
}

}  // namespace

FFMixed AnswerInformation(const Call& call) {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    switch (call.code) {
        case FF_GET_INFO: return info ? FromPointer(info->GetPluginInfo()) : kFail;
        case FF_GET_EXTENDED_INFO: return info ? FromPointer(info->GetPluginExtendedInfo()) : kFail;
        case FF_GET_PLUGIN_CAPS: return FromUInt(capability(*call.object, call.number()));
        case FF_GET_INPUT_STATUS: return FromUInt(call.object->GetInputStatus(call.number()));
        case FF_GET_PLUGIN_SHORT_NAME: return FromUInt(0);
        // The only capability a host can enable is top-left texture orientation, not supported.
        case FF_ENABLE_PLUGIN_CAP: return kFail;
        case FF_GET_THUMBNAIL: return noThumbnail(call.record<GetThumbnailStruct>());
        default: return kFail;
    }
}

}  // namespace host
