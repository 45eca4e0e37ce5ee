/*
 * Puts the input of a plug-in call into words. describeCallArguments first sorts the function code
 * by how its input travels: takesRecord picks the codes whose input is an address, which
 * describeRecord reads through the matching struct, and the rest are read as plain integers. The
 * order matters, since an address must not be printed as an index nor an index followed as an
 * address. Nothing here changes the input or the records.
 */
#include "headless/core/FfglCallArguments.h"

#include "headless/core/MixedValue.h"
#include "headless/core/ShortestNumber.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace headless {
namespace {

// Kept beside the double version so that a float is not widened first: as a double, 0.1f is about
// 0.10000000149.
std::string number(float value) {
    return shortestNumber(value);
}

std::string number(double value) {
    return shortestNumber(value);
}

std::string index(FFUInt32 value) {
    return "index " + std::to_string(value);
}

// A number travels in the low 32 bits with the upper half zero; a text travels as an
// address, which fills the upper half on a 64-bit system.
std::string parameterValue(FFMixed value) {
    // The bits are copied out so that the whole value can be examined whichever member was set.
    // For 0.5 they are 0x3F000000 with an empty upper half, giving "value 0.5".
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // With 32-bit pointers an address has no upper half to tell it by, so the test is limited to
    // 64-bit builds.
    if (sizeof(void*) == 8 && (bits >> 32) != 0) return "a text";
    return "value " + number(floatOf(value));
}

// The functions whose input is the address of a record (function 20: of a double).
bool takesRecord(FFUInt32 code) {
    // A code belongs here only if its input really is an address, because describeRecord
    // dereferences it. Each code with a case there must also be listed here, or that case is never
    // reached.
    switch (code) {
        case FF_INSTANTIATE_GL: case FF_RESIZE: case FF_PROCESS_OPENGL: case FF_SET_PARAMETER:
        case FF_SET_TIME: case FF_GET_PARAMETER_ELEMENT_NAME: case FF_GET_PARAMETER_ELEMENT_VALUE:
        case FF_SET_PARAMETER_ELEMENT_VALUE: case FF_SET_BEAT_INFO: case FF_SET_HOST_INFO: case FF_GET_RANGE:
        case FF_GET_THUMBNAIL: case FF_GET_PARAMETER_EVENTS: case FF_GET_PARAMETER_GROUP:
        case FF_GET_PARAMETER_DISPLAY_NAME:
            return true;
        default:
            return false;
    }
}

// The record must not be null, which describeCallArguments checks, and must be of the type that
// belongs to the code, since the casts cannot verify it.
std::string describeRecord(FFUInt32 code, const void* record) {
    switch (code) {
        case FF_INSTANTIATE_GL:
        case FF_RESIZE: {
            const auto* viewport = static_cast<const FFGLViewportStruct*>(record);
            return std::to_string(viewport->width) + "x" + std::to_string(viewport->height);
        }
        case FF_PROCESS_OPENGL: {
            const auto* frame = static_cast<const ProcessOpenGLStruct*>(record);
            return std::to_string(frame->numInputTextures) + " input texture(s), framebuffer " +
                   std::to_string(frame->HostFBO);
        }
        case FF_SET_PARAMETER: {
            const auto* request = static_cast<const SetParameterStruct*>(record);
            return index(request->ParameterNumber) + ", " + parameterValue(request->NewParameterValue);
        }
        case FF_SET_TIME: return "time " + number(*static_cast<const double*>(record));
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            const auto* request = static_cast<const GetParameterElementNameStruct*>(record);
            return index(request->ParameterNumber) + ", element " + std::to_string(request->ElementNumber);
        }
        case FF_SET_PARAMETER_ELEMENT_VALUE: {
            const auto* request = static_cast<const SetParameterElementValueStruct*>(record);
            return index(request->ParameterNumber) + ", element " + std::to_string(request->ElementNumber) +
                   ", value " + number(request->NewParameterValue);
        }
        case FF_SET_BEAT_INFO: {
            const auto* beat = static_cast<const SetBeatinfoStruct*>(record);
            return "bpm " + number(beat->bpm) + ", bar phase " + number(beat->barPhase);
        }
        case FF_GET_RANGE: return index(static_cast<const GetRangeStruct*>(record)->parameterNumber);
        case FF_GET_PARAMETER_GROUP:
        case FF_GET_PARAMETER_DISPLAY_NAME: return index(static_cast<const GetStringStruct*>(record)->parameterNumber);
        // Reached by the host info, thumbnail and parameter events calls: their records are not
        // described, but a null address is still reported by the caller.
        default: return {};
    }
}

}  // namespace

// Covers both ways of naming a parameter, the index as the input itself and the index inside a
// record. For each code listed, describeCallArguments gives a text starting with "index", unless
// the record is null.
bool callNamesParameter(FFUInt32 functionCode) {
    switch (functionCode) {
        case FF_GET_PARAMETER_NAME: case FF_GET_PARAMETER_DEFAULT: case FF_GET_PARAMETER_DISPLAY:
        case FF_SET_PARAMETER: case FF_GET_PARAMETER: case FF_GET_PARAMETER_TYPE: case FF_GET_NUM_PARAMETER_ELEMENTS:
        case FF_GET_PARAMETER_USAGE: case FF_GET_PARAMETER_ELEMENT_NAME: case FF_GET_PARAMETER_ELEMENT_VALUE:
        case FF_SET_PARAMETER_ELEMENT_VALUE: case FF_GET_RANGE: case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
        case FF_GET_PARAMETER_VISIBILITY: case FF_GET_PARAMETER_GROUP: case FF_GET_PARAMETER_DISPLAY_NAME:
            return true;
        default:
            return false;
    }
}

std::string describeCallArguments(FFUInt32 functionCode, FFMixed input) {
    // Returns for every record code, so the switch below sees only inputs that are not records.
    if (takesRecord(functionCode))
        return input.PointerValue ? describeRecord(functionCode, input.PointerValue) : "a null record";
    switch (functionCode) {
        case FF_GET_PARAMETER_NAME: case FF_GET_PARAMETER_DEFAULT: case FF_GET_PARAMETER_DISPLAY:
        case FF_GET_PARAMETER: case FF_GET_PARAMETER_TYPE: case FF_GET_NUM_PARAMETER_ELEMENTS:
        case FF_GET_PARAMETER_USAGE: case FF_GET_PARAMETER_VISIBILITY: case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
            return index(uintOf(input));
        // The number here counts inputs, not parameters, hence the different word;
        // callNamesParameter leaves this code out for the same reason.
        case FF_GET_INPUT_STATUS: return "input " + std::to_string(uintOf(input));
        case FF_GET_PLUGIN_CAPS: return "capability " + std::to_string(uintOf(input));
        default: return {};
    }
}

}  // namespace headless
