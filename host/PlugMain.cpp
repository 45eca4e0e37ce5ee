// The module's two exported entry points. plugMain routes every FFGL function code: the routing
// table (FunctionRoutes.cpp) names the code's family and the plug-in object that answers it
// (none, the prototype, or the instance the host names), and the family answers
// (FamilyAnswers.h). Addresses the host hands in are checked for null; an instance ID that is
// not null is trusted to be one we returned from function 18.
#include "ffgl/FFGL.h"
#include "host/FamilyAnswers.h"
#include "host/FunctionRoutes.h"
#include "host/PluginObjects.h"

// Windows: exports.def names the exports; elsewhere the version script keeps only these visible.
#if defined(_WIN32)
#define VYR_EXPORT extern "C"
#else
#define VYR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using namespace host;

// Stored for the host's sake; diagnostics go to the platform's output instead.
FFGLLogCallback storedLogCallback = nullptr;

// The object the routing table names, or null when there is none to answer.
CFFGLPlugin* answeringObject(Answerer answerer, CFFGLPlugin* instance) {
    switch (answerer) {
        case Answerer::Module: return nullptr;
        case Answerer::Prototype: return EnsurePrototype();
        case Answerer::InstanceOrPrototype: return instance ? instance : EnsurePrototype();
        case Answerer::Instance: return instance;
    }
    return nullptr;
}

// The answer when the named object is missing: FF_FAIL without an instance; when the prototype
// cannot be made, text and count queries answer 0 (null) and the rest FF_FAIL.
FFMixed answerWithoutObject(Answerer answerer, FFUInt32 functionCode) {
    if (answerer == Answerer::Instance) return kFail;
    switch (functionCode) {
        case FF_GET_PARAMETER_NAME:
        case FF_GET_PLUGIN_SHORT_NAME:
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_FILE_PARAMETER_EXTENSION:
        case FF_GET_NUM_ELEMENT_SEPARATORS: return FromUInt(0);
        default: return kFail;
    }
}

FFMixed dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instanceID) {
    const Route* route = FindRoute(functionCode);
    if (!route) return kFail;
    CFFGLPlugin* object = answeringObject(route->answerer, static_cast<CFFGLPlugin*>(instanceID));
    if (!object && route->answerer != Answerer::Module) return answerWithoutObject(route->answerer, functionCode);

    const Call call{functionCode, input, object};
    switch (route->family) {
        case Family::Information: return AnswerInformation(call);
        case Family::Instances: return AnswerInstances(call);
        case Family::Frames: return AnswerFrames(call);
        case Family::TimeAndHost: return AnswerTimeAndHost(call);
        case Family::ParameterDescriptions: return AnswerParameterDescriptions(call);
        case Family::ParameterValues: return AnswerParameterValues(call);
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
