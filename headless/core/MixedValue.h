// Packing and unpacking FFMixed, the 64-bit value that crosses plugMain. Numbers travel in
// the low 32 bits (UIntValue); floats travel as their bit pattern there; addresses fill all
// 64 bits. Values sent to a plug-in are zeroed first so no stray upper bits go across.
#pragma once

#include "ffgl/FFGLMixed.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace headless {

inline FFMixed mixedFromUInt(FFUInt32 value) { return ffgl::MixedFromUInt(value); }
inline FFMixed mixedFromFloat(float value) { return ffgl::MixedFromFloat(value); }
inline FFMixed mixedFromPointer(const void* pointer) { return ffgl::MixedFromPointer(pointer); }

// The low 32 bits: plug-ins answering a number often leave the upper half unset.
inline FFUInt32 uintOf(FFMixed mixed) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &mixed, sizeof bits);
    return static_cast<FFUInt32>(bits & 0xFFFFFFFFu);
}

inline float floatOf(FFMixed mixed) { return ffgl::FloatFromBits(uintOf(mixed)); }

inline void* pointerOf(FFMixed mixed) {
    return mixed.PointerValue;
}

// An address answer (instance ID, info record, string) failed if it is null or if its low
// 32 bits are FF_FAIL: a plug-in that fails writes FF_FAIL into UIntValue and may leave the
// upper half as garbage, and no real, aligned object address ends in 0xFFFFFFFF.
inline bool isFailedAddress(FFMixed mixed) {
    return mixed.PointerValue == nullptr || uintOf(mixed) == FF_FAIL;
}

// A C string answered by address; empty if the answer failed. Reads at most maxLength
// characters so that an unterminated field cannot run away.
inline std::string textOf(FFMixed mixed, std::size_t maxLength = 4096) {
    if (isFailedAddress(mixed)) return {};
    const char* text = static_cast<const char*>(mixed.PointerValue);
    return std::string(text, strnlen(text, maxLength));
}

}  // namespace headless
