// The two parameter families: descriptions, read from the prototype (or the named instance),
// and values, held by each instance.
#include <string>

#include "host/FamilyAnswers.h"

namespace host {
namespace {

// ---- descriptions
FFMixed elementName(const Call& call) {
    const auto* request = call.record<const GetParameterElementNameStruct>();
    // Failures answer a null address instead of FF_FAIL, because the host reads this answer as a
    // string pointer and FF_FAIL would look like a non-null one.
    if (!request) return FromPointer(nullptr);
    const ParamDescription* param = call.object->GetParamDescription(request->ParameterNumber);
    // Element numbers are unsigned, so one comparison covers the range: with 3 elements, 0 to 2
    // pass and 3 is refused.
    if (!param || request->ElementNumber >= param->elements.size()) return FromPointer(nullptr);
    // The host gets the address of the label's own characters, not a copy, so it holds only while
    // the answering object lives and the label is unchanged.
    return FromPointer(param->elements[request->ElementNumber].label.c_str());
}

// Answers from the instance if the host names one, which is where setElementValue writes, and
// otherwise from the prototype.
FFMixed elementValue(const Call& call) {
    return WithRecord<const GetParameterElementValueStruct>(call, [&](const GetParameterElementValueStruct& request) {
        const ParamDescription* param = call.object->GetParamDescription(request.ParameterNumber);
        if (!param || request.ElementNumber >= param->elements.size()) return kFail;
        return FromFloat(param->elements[request.ElementNumber].value);
    });
}

// Range parameters report their bounds; options and indices past the end report 0 to 1.
FFMixed range(const Call& call) {
    // The record carries the parameter number in and the bounds out, so unlike the element
    // requests it is not const.
    return WithRecord<GetRangeStruct>(call, [&](GetRangeStruct& request) {
        const ParamDescription* param = call.object->GetParamDescription(request.parameterNumber);
        const bool hasRange = param && param->type == FF_TYPE_STANDARD;
        request.range.min = hasRange ? param->minimum : 0.0f;
        request.range.max = hasRange ? param->maximum : 1.0f;
        return kSuccess;
    });
}

// An unknown parameter number still succeeds and yields an empty string, whereas displayName
// answers FF_FAIL for it.
FFMixed group(const Call& call) {
    const auto* request = call.record<GetParameterGroupStruct>();
    // A buffer of size 0 is refused because it could not hold even the terminating zero of an
    // empty name.
    if (!request || !request->stringBuffer || request->stringBufferSize == 0) return kFail;
    const ParamDescription* param = call.object->GetParamDescription(request->parameterNumber);
    // The size limits the copy, terminator included: a 16-character group needs 17 bytes, so a
    // 16-byte buffer gets all the characters and no terminating zero.
    CopyToHostBuffer(param ? param->group : std::string(), request->stringBuffer, request->stringBufferSize);
    return kSuccess;
}

// ---- values
FFMixed setParameter(const Call& call) {
    return WithRecord<const SetParameterStruct>(call, [&](const SetParameterStruct& request) {
        // The new value travels as the bits of a float inside an integer field, so it is
        // reinterpreted, not converted: 0x3F800000 means 1.0. The index is passed on unchecked,
        // and the host receives whatever SetFloatParameter returns.
        return FromUInt(
            call.object->SetFloatParameter(request.ParameterNumber, ToFloat(request.NewParameterValue.UIntValue)));
    });
}

FFMixed setElementValue(const Call& call) {
    return WithRecord<const SetParameterElementValueStruct>(call, [&](const SetParameterElementValueStruct& request) {
        ParamDescription* param = call.object->GetParamDescription(request.ParameterNumber);
        if (!param || request.ElementNumber >= param->elements.size()) return kFail;
        // This field is assigned directly, without the bit conversion setParameter needs, and no
        // range is applied to it here.
        param->elements[request.ElementNumber].value = request.NewParameterValue;
        return kSuccess;
    });
}

// With a null event array the count of pending events, else up to `numEvents` of them.
FFMixed parameterEvents(const Call& call) {
    return WithRecord<GetParamEventsStruct>(call, [&](GetParamEventsStruct& request) {
        // Must run before the events are counted or taken, so that anything this hook queues is
        // part of the same answer. It runs on both kinds of request.
        call.object->OnBeforeParamEvents();
        // numEvents is the array's capacity on the way in and the result on the way out. A host
        // can send a null array, read back 3, then call again with room for 3; only that second
        // call consumes events.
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
    CopyToHostBuffer(param->displayName, request->stringBuffer, request->stringBufferSize);
    return kSuccess;
}

}  // namespace

// The two file extension codes are routed as Module and arrive with a null object, so their cases
// must not touch call.object. The other codes of this family always have one.
FFMixed AnswerParameterDescriptions(const Call& call) {
    switch (call.code) {
        case FF_GET_NUM_PARAMETERS: return FromUInt(call.object->GetNumParams());
        case FF_GET_PARAMETER_NAME: {
            const ParamDescription* param = call.indexedParam();
            // An index past the end gives a null address; otherwise the host reads the name in
            // place, so the string must outlive its use.
            return FromPointer(param ? param->name.c_str() : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT: {
            const ParamDescription* param = call.indexedParam();
            return param ? FromFloat(param->defaultValue) : kFail;
        }
        case FF_GET_PARAMETER_TYPE: {
            const ParamDescription* param = call.indexedParam();
            return param ? FromUInt(param->type) : kFail;
        }
        case FF_GET_PARAMETER_USAGE: {
            const ParamDescription* param = call.indexedParam();
            return param ? FromUInt(param->usage) : kFail;
        }
        case FF_GET_PARAMETER_VISIBILITY: {
            const ParamDescription* param = call.indexedParam();
            return param ? FromUInt(param->visible ? 1 : 0) : kFail;
        }
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            const ParamDescription* param = call.indexedParam();
            if (!param) return kFail;
            // A parameter that is not an option counts as a single element, even if its element
            // list is empty; an option with 5 entries reports 5.
            return FromUInt(param->type == FF_TYPE_OPTION ? static_cast<FFUInt32>(param->elements.size()) : 1);
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: return elementName(call);
        case FF_GET_PARAMETER_ELEMENT_VALUE: return elementValue(call);
        case FF_GET_RANGE: return range(call);
        case FF_GET_PARAMETER_GROUP: return group(call);
        // No parameter takes files, and no parameter has a list of element separators.
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return FromUInt(0);
        case FF_GET_FILE_PARAMETER_EXTENSION: return FromPointer(nullptr);
        case FF_GET_NUM_ELEMENT_SEPARATORS: return FromUInt(0);
        case FF_GET_SEPARATOR_ELEMENT_INDEX: return kFail;
        default: return kFail;
    }
}

// Every code of this family is routed as Instance, so the object can be bound to a reference
// without a null check.
FFMixed AnswerParameterValues(const Call& call) {
    CFFGLPlugin& object = *call.object;
    switch (call.code) {
        case FF_GET_PARAMETER_DISPLAY: {
            const char* text = object.GetParameterDisplay(call.number());
            return text ? FromPointer(text) : kFail;
        }
        case FF_SET_PARAMETER: return setParameter(call);
        case FF_GET_PARAMETER: {
            const FFUInt32 index = call.number();
            // The bound check keeps an index past the end away from GetFloatParameter: with 4
            // parameters, 0 to 3 are read and 4 answers 0.0. The host cannot tell that from a
            // parameter whose value is zero.
            return FromFloat(index < object.GetNumParams() ? object.GetFloatParameter(index) : 0.0f);
        }
        case FF_SET_PARAMETER_ELEMENT_VALUE: return setElementValue(call);
        case FF_GET_PARAMETER_EVENTS: return parameterEvents(call);
        case FF_GET_PARAMETER_DISPLAY_NAME: return displayName(call);
        default: return kFail;
    }
}

}  // namespace host
