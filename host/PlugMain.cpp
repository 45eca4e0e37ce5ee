// The module's two exported entry points. plugMain answers every FFGL function code: identity
// and parameter queries from the prototype instance, everything else from the instance the
// host names. Addresses the host hands in are checked for null; an instance ID that is not
// null is trusted to be one we returned from function 18.
#include <cmath>
#include <cstring>
#include <exception>

#include "ffgl/FFGL.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"
#include "host/GlEntryPoints.h"

#define VYR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ---------------------------------------------------------------- process-wide state
CFFGLPlugin* prototype = nullptr;
FFGLLogCallback storedLogCallback = nullptr;

// ---------------------------------------------------------------- mixed values
FFMixed fromUInt(FFUInt32 value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = value;
    return mixed;
}

FFMixed fromFloat(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return fromUInt(bits);
}

FFMixed fromPointer(const void* address) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(address);
    return mixed;
}

float toFloat(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

const FFMixed kFail = fromUInt(FF_FAIL);
const FFMixed kSuccess = fromUInt(FF_SUCCESS);

// ---------------------------------------------------------------- objects
CFFGLPlugin* createPluginObject() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info || !info->GetFactoryMethod()) return nullptr;
    CFFGLPlugin* object = nullptr;
    if (info->GetFactoryMethod()(&object) != FF_SUCCESS) return nullptr;
    return object;
}

CFFGLPlugin* ensurePrototype() {
    if (!prototype) prototype = createPluginObject();
    return prototype;
}

// Copies `text` into a host buffer of `capacity` bytes: with its terminating zero when it fits,
// otherwise the first `capacity` bytes without one.
void copyToHostBuffer(const std::string& text, char* buffer, FFUInt32 capacity) {
    const std::size_t withTerminator = text.size() + 1;
    const std::size_t count = withTerminator <= capacity ? withTerminator : capacity;
    std::memcpy(buffer, text.c_str(), count);
}

// ---------------------------------------------------------------- instantiate / de-instantiate
FFMixed instantiate(const FFGLViewportStruct* viewport) {
    if (!viewport) return kFail;
    CFFGLPlugin* defaults = ensurePrototype();
    if (!defaults) return kFail;
    CFFGLPlugin* object = createPluginObject();
    if (!object) return kFail;
    for (unsigned i = 0; i < defaults->GetNumParams(); ++i) {
        if (object->SetFloatParameter(i, defaults->GetParamDescription(i)->defaultValue) != FF_SUCCESS) {
            delete object;
            return kFail;
        }
    }
    if (!host::EnsureGlEntryPoints()) {
        delete object;
        return kFail;
    }
    if (object->StartGL(viewport) != FF_SUCCESS) {
        object->StopGL();  // a failed StartGL already stopped; stopping twice is harmless
        delete object;
        return kFail;
    }
    return fromPointer(object);
}

FFMixed deinstantiate(CFFGLPlugin* object) {
    if (object->IsConnected()) {
        object->Disconnect();
        object->SetConnected(false);
    }
    object->StopGL();
    delete object;
    return kSuccess;
}

// ---------------------------------------------------------------- dispatch
// Answer when the prototype cannot be made: text and count queries answer 0 (null), the rest fail.
FFMixed noPrototypeAnswer(FFUInt32 functionCode) {
    switch (functionCode) {
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PLUGIN_SHORT_NAME:
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_FILE_PARAMETER_EXTENSION:
        case FF_GET_NUM_ELEMENT_SEPARATORS: return fromUInt(0);
        default: return kFail;
    }
}

FFMixed dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instanceID) {
    CFFGLPlugin* instance = static_cast<CFFGLPlugin*>(instanceID);
    const FFUInt32 number = input.UIntValue;

    // Functions answered without any plug-in object.
    switch (functionCode) {
        case FF_GET_INFO: {
            const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
            return info ? fromPointer(info->GetPluginInfo()) : kFail;
        }
        case FF_GET_EXTENDED_INFO: {
            const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
            return info ? fromPointer(info->GetPluginExtendedInfo()) : kFail;
        }
        case FF_DEINITIALISE:
            delete prototype;
            prototype = nullptr;
            return kSuccess;
        case FF_INITIALISE_V2: return ensurePrototype() ? kSuccess : kFail;
        case FF_GET_PLUGIN_SHORT_NAME: return fromUInt(0);
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return fromUInt(0);
        case FF_GET_FILE_PARAMETER_EXTENSION: return fromPointer(nullptr);
        case FF_ENABLE_PLUGIN_CAP: return kFail;
        case FF_GET_THUMBNAIL: {
            auto* thumbnail = static_cast<GetThumbnailStruct*>(input.PointerValue);
            if (thumbnail) {
                thumbnail->width = 0;
                thumbnail->height = 0;
            }
            return kFail;
        }
        case FF_INSTANTIATE_GL: return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        default: break;
    }

    // Functions answered by the prototype (or by the instance when one is named).
    CFFGLPlugin* source = nullptr;
    switch (functionCode) {
        case FF_GET_NUM_PARAMETERS:
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PARAMETER_DEFAULT:
        case FF_GET_PLUGIN_CAPS:
        case FF_GET_PARAMETER_TYPE:
        case FF_GET_PARAMETER_USAGE:
        case FF_GET_RANGE:
        case FF_GET_NUM_ELEMENT_SEPARATORS:
        case FF_GET_SEPARATOR_ELEMENT_INDEX:
        case FF_GET_PARAMETER_GROUP: source = ensurePrototype(); break;
        case FF_GET_NUM_PARAMETER_ELEMENTS:
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_PARAMETER_ELEMENT_VALUE:
        case FF_GET_PARAMETER_VISIBILITY: source = instance ? instance : ensurePrototype(); break;
        default: source = nullptr; break;
    }
    if (source) {
        switch (functionCode) {
            case FF_GET_NUM_PARAMETERS: return fromUInt(source->GetNumParams());
            case FF_GET_PARAMETER_NAME: {
                const ParamDescription* param = source->GetParamDescription(number);
                return fromPointer(param ? param->name.c_str() : nullptr);
            }
            case FF_GET_PARAMETER_DEFAULT: {
                const ParamDescription* param = source->GetParamDescription(number);
                return param ? fromFloat(param->defaultValue) : kFail;
            }
            case FF_GET_PLUGIN_CAPS:
                switch (number) {
                    case FF_CAP_SET_TIME: return fromUInt(source->GetTimeSupported() ? 1 : 0);
                    case FF_CAP_MINIMUM_INPUT_FRAMES: return fromUInt(static_cast<FFUInt32>(source->GetMinInputs()));
                    case FF_CAP_MAXIMUM_INPUT_FRAMES: return fromUInt(static_cast<FFUInt32>(source->GetMaxInputs()));
                    case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION:
                        return fromUInt(source->GetTopLeftTextureOrientationSupported() ? 1 : 0);
                    default: return fromUInt(0);
                }
            case FF_GET_PARAMETER_TYPE: {
                const ParamDescription* param = source->GetParamDescription(number);
                return param ? fromUInt(param->type) : kFail;
            }
            case FF_GET_PARAMETER_USAGE: {
                const ParamDescription* param = source->GetParamDescription(number);
                return param ? fromUInt(param->usage) : kFail;
            }
            case FF_GET_RANGE: {
                auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
                if (!range) return kFail;
                const ParamDescription* param = source->GetParamDescription(range->parameterNumber);
                const bool hasRange = param && param->type == FF_TYPE_STANDARD;
                range->range.min = hasRange ? param->minimum : 0.0f;
                range->range.max = hasRange ? param->maximum : 1.0f;
                return kSuccess;
            }
            case FF_GET_NUM_ELEMENT_SEPARATORS: return fromUInt(0);
            case FF_GET_SEPARATOR_ELEMENT_INDEX: return kFail;
            case FF_GET_PARAMETER_GROUP: {
                auto* request = static_cast<GetParameterGroupStruct*>(input.PointerValue);
                if (!request || !request->stringBuffer || request->stringBufferSize == 0) return kFail;
                const ParamDescription* param = source->GetParamDescription(request->parameterNumber);
                copyToHostBuffer(param ? param->group : std::string(), request->stringBuffer,
                                 request->stringBufferSize);
                return kSuccess;
            }
            case FF_GET_NUM_PARAMETER_ELEMENTS: {
                const ParamDescription* param = source->GetParamDescription(number);
                if (!param) return kFail;
                return fromUInt(param->type == FF_TYPE_OPTION ? static_cast<FFUInt32>(param->elements.size()) : 1);
            }
            case FF_GET_PARAMETER_ELEMENT_NAME: {
                auto* request = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
                if (!request) return fromPointer(nullptr);
                const ParamDescription* param = source->GetParamDescription(request->ParameterNumber);
                if (!param || request->ElementNumber >= param->elements.size()) return fromPointer(nullptr);
                return fromPointer(param->elements[request->ElementNumber].label.c_str());
            }
            case FF_GET_PARAMETER_ELEMENT_VALUE: {
                auto* request = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
                if (!request) return kFail;
                const ParamDescription* param = source->GetParamDescription(request->ParameterNumber);
                if (!param || request->ElementNumber >= param->elements.size()) return kFail;
                return fromFloat(param->elements[request->ElementNumber].value);
            }
            case FF_GET_PARAMETER_VISIBILITY: {
                const ParamDescription* param = source->GetParamDescription(number);
                return param ? fromUInt(param->visible ? 1 : 0) : kFail;
            }
            default: break;
        }
    } else {
        switch (functionCode) {
            case FF_GET_NUM_PARAMETERS:
            case FF_GET_PARAMETER_NAME:
            case FF_GET_PARAMETER_DEFAULT:
            case FF_GET_PLUGIN_CAPS:
            case FF_GET_PARAMETER_TYPE:
            case FF_GET_PARAMETER_USAGE:
            case FF_GET_RANGE:
            case FF_GET_NUM_ELEMENT_SEPARATORS:
            case FF_GET_SEPARATOR_ELEMENT_INDEX:
            case FF_GET_PARAMETER_GROUP:
            case FF_GET_NUM_PARAMETER_ELEMENTS:
            case FF_GET_PARAMETER_ELEMENT_NAME:
            case FF_GET_PARAMETER_ELEMENT_VALUE:
            case FF_GET_PARAMETER_VISIBILITY: return noPrototypeAnswer(functionCode);
            default: break;
        }
    }

    // Functions that need an instance.
    switch (functionCode) {
        case FF_GET_PARAMETER_DISPLAY:
        case FF_SET_PARAMETER:
        case FF_GET_PARAMETER:
        case FF_GET_INPUT_STATUS:
        case FF_PROCESS_OPENGL:
        case FF_DEINSTANTIATE_GL:
        case FF_SET_TIME:
        case FF_CONNECT:
        case FF_DISCONNECT:
        case FF_RESIZE:
        case FF_SET_PARAMETER_ELEMENT_VALUE:
        case FF_SET_BEAT_INFO:
        case FF_SET_HOST_INFO:
        case FF_SET_SAMPLE_RATE:
        case FF_GET_PARAMETER_EVENTS:
        case FF_GET_PARAMETER_DISPLAY_NAME:
            if (!instance) return kFail;
            break;
        default: return kFail;  // FFGL 1 codes and codes without a function
    }

    switch (functionCode) {
        case FF_GET_PARAMETER_DISPLAY: {
            const char* text = instance->GetParameterDisplay(number);
            return text ? fromPointer(text) : kFail;
        }
        case FF_SET_PARAMETER: {
            auto* request = static_cast<const SetParameterStruct*>(input.PointerValue);
            if (!request) return kFail;
            return fromUInt(
                instance->SetFloatParameter(request->ParameterNumber, toFloat(request->NewParameterValue.UIntValue)));
        }
        case FF_GET_PARAMETER:
            return fromFloat(number < instance->GetNumParams() ? instance->GetFloatParameter(number) : 0.0f);
        case FF_GET_INPUT_STATUS: return fromUInt(instance->GetInputStatus(number));
        case FF_PROCESS_OPENGL: {
            auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
            if (!frame) return kFail;
            if (!instance->IsConnected()) {
                instance->Connect();
                instance->SetConnected(true);
            }
            return fromUInt(instance->ProcessFrame(frame));
        }
        case FF_DEINSTANTIATE_GL: return deinstantiate(instance);
        case FF_SET_TIME: {
            auto* seconds = static_cast<const double*>(input.PointerValue);
            if (!seconds) return kFail;
            instance->SetTime(*seconds);
            return kSuccess;
        }
        case FF_CONNECT:
            instance->Connect();
            instance->SetConnected(true);
            return kSuccess;
        case FF_DISCONNECT:
            instance->Disconnect();
            instance->SetConnected(false);
            return kSuccess;
        case FF_RESIZE: {
            auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
            if (!viewport) return kFail;
            instance->Resize(*viewport);
            return kSuccess;
        }
        case FF_SET_PARAMETER_ELEMENT_VALUE: {
            auto* request = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
            if (!request) return kFail;
            ParamDescription* param = instance->GetParamDescription(request->ParameterNumber);
            if (!param || request->ElementNumber >= param->elements.size()) return kFail;
            param->elements[request->ElementNumber].value = request->NewParameterValue;
            return kSuccess;
        }
        case FF_SET_BEAT_INFO: {
            auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (!beat) return kFail;
            instance->SetBeatInfo(beat->bpm, beat->barPhase);
            return kSuccess;
        }
        case FF_SET_HOST_INFO: {
            auto* hostInfo = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            if (!hostInfo) return kFail;
            instance->SetHostInfo(hostInfo->name, hostInfo->version);
            return kSuccess;
        }
        case FF_SET_SAMPLE_RATE: instance->SetSampleRate(static_cast<FFInt32>(number)); return kSuccess;
        case FF_GET_PARAMETER_EVENTS: {
            auto* request = static_cast<GetParamEventsStruct*>(input.PointerValue);
            if (!request) return kFail;
            instance->OnBeforeParamEvents();
            request->numEvents = request->events
                                     ? instance->ConsumeParamEvents(request->events, request->numEvents)
                                     : instance->GetNumPendingParamEvents();
            return kSuccess;
        }
        case FF_GET_PARAMETER_DISPLAY_NAME: {
            auto* request = static_cast<GetParameterDisplayNameStruct*>(input.PointerValue);
            if (!request || !request->stringBuffer || request->stringBufferSize == 0) return kFail;
            const ParamDescription* param = instance->GetParamDescription(request->parameterNumber);
            if (!param) return kFail;
            copyToHostBuffer(param->displayName, request->stringBuffer, request->stringBufferSize);
            return kSuccess;
        }
        default: return kFail;
    }
}

}  // namespace

VYR_EXPORT FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
    // No exception may cross into the host.
    try {
        return dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        return kFail;
    }
}

VYR_EXPORT void SetLogCallback(FFGLLogCallback callback) { storedLogCallback = callback; }
