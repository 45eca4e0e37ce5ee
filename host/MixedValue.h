// The FFGL mixed value (a 32-bit number or an address, in 64 bits) as the entry point answers
// it: numbers, float bits, addresses, FF_SUCCESS and FF_FAIL.
#pragma once

#include <cstring>

#include "ffgl/FFGL.h"

namespace host {

inline FFMixed FromUInt(FFUInt32 value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = value;
    return mixed;
}

inline FFMixed FromFloat(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return FromUInt(bits);
}

inline FFMixed FromPointer(const void* address) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(address);
    return mixed;
}

inline float ToFloat(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline const FFMixed kFail = FromUInt(FF_FAIL);
inline const FFMixed kSuccess = FromUInt(FF_SUCCESS);

}  // namespace host
