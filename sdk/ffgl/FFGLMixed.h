// Packing and unpacking FFMixed, the 64-bit value that crosses plugMain both ways: numbers
// travel in UIntValue, floats as their bit pattern there, addresses in PointerValue. Numbers
// are packed over a zeroed value so no stray upper bits go across.
#pragma once

#include <cstring>

#include "ffgl/FFGL.h"

namespace ffgl {

inline FFMixed MixedFromUInt(FFUInt32 value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = value;
    return mixed;
}

inline FFUInt32 FloatBits(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float FloatFromBits(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline FFMixed MixedFromFloat(float value) { return MixedFromUInt(FloatBits(value)); }

inline FFMixed MixedFromPointer(const void* address) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(address);
    return mixed;
}

}  // namespace ffgl
