// One call from the host as the families of answers see it: the function code, the host's
// input, and the plug-in object that answers (null for codes answered without one).
#pragma once

#include <cstring>
#include <string>

#include "ffgl/FFGLPlugin.h"
#include "host/MixedValue.h"

namespace host {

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
FFMixed WithRecord(const Call& call, Answer answer) {
    Record* record = call.record<Record>();
    return record ? answer(*record) : kFail;
}

// Copies `text` into a host buffer of `capacity` bytes: with its terminating zero when it fits,
// otherwise the first `capacity` bytes without one.
inline void CopyToHostBuffer(const std::string& text, char* buffer, FFUInt32 capacity) {
    const std::size_t withTerminator = text.size() + 1;
    const std::size_t count = withTerminator <= capacity ? withTerminator : capacity;
    std::memcpy(buffer, text.c_str(), count);
}

}  // namespace host
