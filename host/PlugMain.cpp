// The module's two exported entry points. plugMain answers every FFGL function code: one table
// says which plug-in object answers each code (none, the prototype, or the instance the host
// names) and to which family of answers it belongs; each family answers its codes. Addresses
// the host hands in are checked for null; an instance ID that is not null is trusted to be one
// we returned from function 18.
//
// Sections:
//   [SECTION] Process-wide state
//   [SECTION] Mixed values
//   [SECTION] Plug-in objects
//   [SECTION] Families of answers
//   [SECTION] Routing table
//   [SECTION] Router and exports
#include <cstring>
#include <string>

#include "ffgl/FFGL.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"
#include "host/GlEntryPoints.h"

#define VYR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ================================================================ [SECTION] Process-wide state
CFFGLPlugin* prototype = nullptr;
FFGLLogCallback storedLogCallback = nullptr;

// ================================================================ [SECTION] Mixed values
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

// One call as a family sees it: the code, the host's input and the object that answers (null
// for codes answered without one).
struct Call {
    FFUInt32 code;
    FFMixed input;
    CFFGLPlugin* object;

    FFUInt32 number() const { return input.UIntValue; }
    template <class Record>
    Record* record() const {
        return static_cast<Record*>(input.PointerValue);
    }
    // The parameter whose index is the input number, or null.
    ParamDescription* indexedParam() const { return object->GetParamDescription(number()); }
};

// FF_FAIL for a null record address, else what `answer` makes of the record.
template <class Record, class Answer>
FFMixed withRecord(const Call& call, Answer answer) {
    Record* record = call.record<Record>();
    return record ? answer(*record) : kFail;
}

// Copies `text` into a host buffer of `capacity` bytes: with its terminating zero when it fits,
// otherwise the first `capacity` bytes without one.
void copyToHostBuffer(const std::string& text, char* buffer, FFUInt32 capacity) {
    const std::size_t withTerminator = text.size() + 1;
    const std::size_t count = withTerminator <= capacity ? withTerminator : capacity;
    std::memcpy(buffer, text.c_str(), count);
}

// ================================================================ [SECTION] Plug-in objects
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

void destroyPrototype() {
    delete prototype;
    prototype = nullptr;
}

void connect(CFFGLPlugin& object) {
    object.Connect();
    object.SetConnected(true);
}

void disconnect(CFFGLPlugin& object) {
    object.Disconnect();
    object.SetConnected(false);
}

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

FFMixed deinstantiate(CFFGLPlugin& object) {
    if (object.IsConnected()) disconnect(object);
    object.StopGL();
    delete &object;
    return kSuccess;
}

// ================================================================ [SECTION] Families of answers
// ---- information: identity records, capabilities, inputs, short name, thumbnail
FFUInt32 capability(const CFFGLPlugin& source, FFUInt32 which) {
    switch (which) {
        case FF_CAP_SET_TIME: return source.GetTimeSupported() ? 1 : 0;
        case FF_CAP_MINIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(source.GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return static_cast<FFUInt32>(source.GetMaxInputs());
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION: return source.GetTopLeftTextureOrientationSupported() ? 1 : 0;
        default: return 0;
    }
}

FFMixed noThumbnail(GetThumbnailStruct* thumbnail) {
    if (thumbnail) {
        thumbnail->width = 0;
        thumbnail->height = 0;
    }
    return kFail;
}

FFMixed answerInformation(const Call& call) {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    switch (call.code) {
        case FF_GET_INFO: return info ? fromPointer(info->GetPluginInfo()) : kFail;
        case FF_GET_EXTENDED_INFO: return info ? fromPointer(info->GetPluginExtendedInfo()) : kFail;
        case FF_GET_PLUGIN_CAPS: return fromUInt(capability(*call.object, call.number()));
        case FF_GET_INPUT_STATUS: return fromUInt(call.object->GetInputStatus(call.number()));
        case FF_GET_PLUGIN_SHORT_NAME: return fromUInt(0);
        // The only capability a host can enable is top-left texture orientation, not supported.
        case FF_ENABLE_PLUGIN_CAP: return kFail;
        case FF_GET_THUMBNAIL: return noThumbnail(call.record<GetThumbnailStruct>());
        default: return kFail;
    }
}

// ---- instances: the prototype, instantiation, connection, viewport
FFMixed answerInstances(const Call& call) {
    switch (call.code) {
        case FF_INITIALISE_V2: return ensurePrototype() ? kSuccess : kFail;
        case FF_DEINITIALISE: destroyPrototype(); return kSuccess;
        case FF_INSTANTIATE_GL: return instantiate(call.record<const FFGLViewportStruct>());
        case FF_DEINSTANTIATE_GL: return deinstantiate(*call.object);
        case FF_CONNECT: connect(*call.object); return kSuccess;
        case FF_DISCONNECT: disconnect(*call.object); return kSuccess;
        case FF_RESIZE:
            return withRecord<const FFGLViewportStruct>(call, [&](const FFGLViewportStruct& viewport) {
                call.object->Resize(viewport);
                return kSuccess;
            });
        default: return kFail;
    }
}

// ---- frames: drawing one frame in the host's GL context
FFMixed answerFrames(const Call& call) {
    switch (call.code) {
        case FF_PROCESS_OPENGL:
            return withRecord<ProcessOpenGLStruct>(call, [&](ProcessOpenGLStruct& frame) {
                if (!call.object->IsConnected()) connect(*call.object);
                return fromUInt(call.object->ProcessFrame(&frame));
            });
        default: return kFail;
    }
}

// ---- time and host: values the host sends between frames
FFMixed answerTimeAndHost(const Call& call) {
    CFFGLPlugin& object = *call.object;
    switch (call.code) {
        case FF_SET_TIME:
            return withRecord<const double>(call, [&](const double& seconds) {
                object.SetTime(seconds);
                return kSuccess;
            });
        case FF_SET_BEAT_INFO:
            return withRecord<const SetBeatinfoStruct>(call, [&](const SetBeatinfoStruct& beat) {
                object.SetBeatInfo(beat.bpm, beat.barPhase);
                return kSuccess;
            });
        case FF_SET_HOST_INFO:
            return withRecord<const SetHostinfoStruct>(call, [&](const SetHostinfoStruct& hostInfo) {
                object.SetHostInfo(hostInfo.name, hostInfo.version);
                return kSuccess;
            });
        case FF_SET_SAMPLE_RATE: object.SetSampleRate(static_cast<FFInt32>(call.number())); return kSuccess;
        default: return kFail;
    }
}

// ---- parameter descriptions: what the host reads about the parameters
FFMixed elementName(const Call& call) {
    const auto* request = call.record<const GetParameterElementNameStruct>();
    if (!request) return fromPointer(nullptr);
    const ParamDescription* param = call.object->GetParamDescription(request->ParameterNumber);
    if (!param || request->ElementNumber >= param->elements.size()) return fromPointer(nullptr);
    return fromPointer(param->elements[request->ElementNumber].label.c_str());
}

FFMixed elementValue(const Call& call) {
    return withRecord<const GetParameterElementValueStruct>(call, [&](const GetParameterElementValueStruct& request) {
        const ParamDescription* param = call.object->GetParamDescription(request.ParameterNumber);
        if (!param || request.ElementNumber >= param->elements.size()) return kFail;
        return fromFloat(param->elements[request.ElementNumber].value);
    });
}

// Range parameters report their bounds; options and indices past the end report 0 to 1.
FFMixed range(const Call& call) {
    return withRecord<GetRangeStruct>(call, [&](GetRangeStruct& request) {
        const ParamDescription* param = call.object->GetParamDescription(request.parameterNumber);
        const bool hasRange = param && param->type == FF_TYPE_STANDARD;
        request.range.min = hasRange ? param->minimum : 0.0f;
        request.range.max = hasRange ? param->maximum : 1.0f;
        return kSuccess;
    });
}

FFMixed group(const Call& call) {
    const auto* request = call.record<GetParameterGroupStruct>();
    if (!request || !request->stringBuffer || request->stringBufferSize == 0) return kFail;
    const ParamDescription* param = call.object->GetParamDescription(request->parameterNumber);
    copyToHostBuffer(param ? param->group : std::string(), request->stringBuffer, request->stringBufferSize);
    return kSuccess;
}

FFMixed answerParameterDescriptions(const Call& call) {
    switch (call.code) {
        case FF_GET_NUM_PARAMETERS: return fromUInt(call.object->GetNumParams());
        case FF_GET_PARAMETER_NAME: {
            const ParamDescription* param = call.indexedParam();
            return fromPointer(param ? param->name.c_str() : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT: {
            const ParamDescription* param = call.indexedParam();
            return param ? fromFloat(param->defaultValue) : kFail;
        }
        case FF_GET_PARAMETER_TYPE: {
            const ParamDescription* param = call.indexedParam();
            return param ? fromUInt(param->type) : kFail;
        }
        case FF_GET_PARAMETER_USAGE: {
            const ParamDescription* param = call.indexedParam();
            return param ? fromUInt(param->usage) : kFail;
        }
        case FF_GET_PARAMETER_VISIBILITY: {
            const ParamDescription* param = call.indexedParam();
            return param ? fromUInt(param->visible ? 1 : 0) : kFail;
        }
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            const ParamDescription* param = call.indexedParam();
            if (!param) return kFail;
            return fromUInt(param->type == FF_TYPE_OPTION ? static_cast<FFUInt32>(param->elements.size()) : 1);
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: return elementName(call);
        case FF_GET_PARAMETER_ELEMENT_VALUE: return elementValue(call);
        case FF_GET_RANGE: return range(call);
        case FF_GET_PARAMETER_GROUP: return group(call);
        // No parameter takes files, and no parameter has a list of element separators.
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return fromUInt(0);
        case FF_GET_FILE_PARAMETER_EXTENSION: return fromPointer(nullptr);
        case FF_GET_NUM_ELEMENT_SEPARATORS: return fromUInt(0);
        case FF_GET_SEPARATOR_ELEMENT_INDEX: return kFail;
        default: return kFail;
    }
}

// ---- parameter values: what one instance holds and reports
FFMixed setParameter(const Call& call) {
    return withRecord<const SetParameterStruct>(call, [&](const SetParameterStruct& request) {
        return fromUInt(
            call.object->SetFloatParameter(request.ParameterNumber, toFloat(request.NewParameterValue.UIntValue)));
    });
}

FFMixed setElementValue(const Call& call) {
    return withRecord<const SetParameterElementValueStruct>(call, [&](const SetParameterElementValueStruct& request) {
        ParamDescription* param = call.object->GetParamDescription(request.ParameterNumber);
        if (!param || request.ElementNumber >= param->elements.size()) return kFail;
        param->elements[request.ElementNumber].value = request.NewParameterValue;
        return kSuccess;
    });
}

// With a null event array the count of pending events, else up to `numEvents` of them.
FFMixed parameterEvents(const Call& call) {
    return withRecord<GetParamEventsStruct>(call, [&](GetParamEventsStruct& request) {
        call.object->OnBeforeParamEvents();
        request.numEvents = request.events ? call.object->ConsumeParamEvents(request.events, request.numEvents)
                                           : call.object->GetNumPendingParamEvents();
        return kSuccess;
    });
}

FFMixed displayName(const Call& call) {
    const auto* request = call.record<GetParameterDisplayNameStruct>();
    if (!request || !request->stringBuffer || request->stringBufferSize == 0) return kFail;
    const ParamDescription* param = call.object->GetParamDescription(request->parameterNumber);
    if (!param) return kFail;
    copyToHostBuffer(param->displayName, request->stringBuffer, request->stringBufferSize);
    return kSuccess;
}

FFMixed answerParameterValues(const Call& call) {
    CFFGLPlugin& object = *call.object;
    switch (call.code) {
        case FF_GET_PARAMETER_DISPLAY: {
            const char* text = object.GetParameterDisplay(call.number());
            return text ? fromPointer(text) : kFail;
        }
        case FF_SET_PARAMETER: return setParameter(call);
        case FF_GET_PARAMETER: {
            const FFUInt32 index = call.number();
            return fromFloat(index < object.GetNumParams() ? object.GetFloatParameter(index) : 0.0f);
        }
        case FF_SET_PARAMETER_ELEMENT_VALUE: return setElementValue(call);
        case FF_GET_PARAMETER_EVENTS: return parameterEvents(call);
        case FF_GET_PARAMETER_DISPLAY_NAME: return displayName(call);
        default: return kFail;
    }
}

// ================================================================ [SECTION] Routing table
enum class Family { Information, Instances, Frames, TimeAndHost, ParameterDescriptions, ParameterValues };

// Which plug-in object answers a code.
enum class Answerer {
    Module,               // none: answered from the module's records or not at all
    Prototype,            // the prototype, made first if absent
    InstanceOrPrototype,  // the instance the host names, else the prototype
    Instance,             // the instance the host names; FF_FAIL without one
};

struct Route {
    FFUInt32 code;
    Family family;
    Answerer answerer;
};

// Every code with a function. The rest (the FFGL 1 codes 1, 3, 11, 12, 14, and 24 to 30 and
// every code above 51) answer FF_FAIL.
constexpr Route kRoutes[] = {
    {FF_GET_INFO, Family::Information, Answerer::Module},
    {FF_GET_EXTENDED_INFO, Family::Information, Answerer::Module},
    {FF_GET_PLUGIN_CAPS, Family::Information, Answerer::Prototype},
    {FF_GET_INPUT_STATUS, Family::Information, Answerer::Instance},
    {FF_GET_PLUGIN_SHORT_NAME, Family::Information, Answerer::Module},
    {FF_ENABLE_PLUGIN_CAP, Family::Information, Answerer::Module},
    {FF_GET_THUMBNAIL, Family::Information, Answerer::Module},

    {FF_INITIALISE_V2, Family::Instances, Answerer::Module},
    {FF_DEINITIALISE, Family::Instances, Answerer::Module},
    {FF_INSTANTIATE_GL, Family::Instances, Answerer::Module},
    {FF_DEINSTANTIATE_GL, Family::Instances, Answerer::Instance},
    {FF_CONNECT, Family::Instances, Answerer::Instance},
    {FF_DISCONNECT, Family::Instances, Answerer::Instance},
    {FF_RESIZE, Family::Instances, Answerer::Instance},

    {FF_PROCESS_OPENGL, Family::Frames, Answerer::Instance},

    {FF_SET_TIME, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_BEAT_INFO, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_HOST_INFO, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_SAMPLE_RATE, Family::TimeAndHost, Answerer::Instance},

    {FF_GET_NUM_PARAMETERS, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_NAME, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_DEFAULT, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_TYPE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_USAGE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_RANGE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_GROUP, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_NUM_ELEMENT_SEPARATORS, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_SEPARATOR_ELEMENT_INDEX, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_NUM_PARAMETER_ELEMENTS, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_ELEMENT_NAME, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_ELEMENT_VALUE, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_VISIBILITY, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, Family::ParameterDescriptions, Answerer::Module},
    {FF_GET_FILE_PARAMETER_EXTENSION, Family::ParameterDescriptions, Answerer::Module},

    {FF_GET_PARAMETER_DISPLAY, Family::ParameterValues, Answerer::Instance},
    {FF_SET_PARAMETER, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER, Family::ParameterValues, Answerer::Instance},
    {FF_SET_PARAMETER_ELEMENT_VALUE, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER_EVENTS, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER_DISPLAY_NAME, Family::ParameterValues, Answerer::Instance},
};

const Route* findRoute(FFUInt32 functionCode) {
    for (const Route& route : kRoutes)
        if (route.code == functionCode) return &route;
    return nullptr;
}

// ================================================================ [SECTION] Router and exports
// The answer when no object can answer: FF_FAIL without an instance; when the prototype cannot
// be made, text and count queries answer 0 (null) and the rest FF_FAIL.
FFMixed answerWithoutObject(Answerer answerer, FFUInt32 functionCode) {
    if (answerer == Answerer::Instance) return kFail;
    switch (functionCode) {
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PLUGIN_SHORT_NAME:
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_FILE_PARAMETER_EXTENSION:
        case FF_GET_NUM_ELEMENT_SEPARATORS: return fromUInt(0);
        default: return kFail;
    }
}

CFFGLPlugin* answeringObject(Answerer answerer, CFFGLPlugin* instance) {
    switch (answerer) {
        case Answerer::Module: return nullptr;
        case Answerer::Prototype: return ensurePrototype();
        case Answerer::InstanceOrPrototype: return instance ? instance : ensurePrototype();
        case Answerer::Instance: return instance;
    }
    return nullptr;
}

FFMixed dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instanceID) {
    const Route* route = findRoute(functionCode);
    if (!route) return kFail;
    CFFGLPlugin* object = answeringObject(route->answerer, static_cast<CFFGLPlugin*>(instanceID));
    if (!object && route->answerer != Answerer::Module) return answerWithoutObject(route->answerer, functionCode);

    const Call call{functionCode, input, object};
    switch (route->family) {
        case Family::Information: return answerInformation(call);
        case Family::Instances: return answerInstances(call);
        case Family::Frames: return answerFrames(call);
        case Family::TimeAndHost: return answerTimeAndHost(call);
        case Family::ParameterDescriptions: return answerParameterDescriptions(call);
        case Family::ParameterValues: return answerParameterValues(call);
    }
    return kFail;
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
