// The FFGL mixed value (a 32-bit number or an address, in 64 bits) as the entry point answers
// it: numbers, float bits, addresses, FF_SUCCESS and FF_FAIL.
#pragma once

#include "ffgl/FFGLMixed.h"

namespace host {

inline FFMixed FromUInt(FFUInt32 value) { return ffgl::MixedFromUInt(value); }
inline FFMixed FromFloat(float value) { return ffgl::MixedFromFloat(value); }
inline FFMixed FromPointer(const void* address) { return ffgl::MixedFromPointer(address); }
inline float ToFloat(FFUInt32 bits) { return ffgl::FloatFromBits(bits); }

inline const FFMixed kFail = FromUInt(FF_FAIL);
inline const FFMixed kSuccess = FromUInt(FF_SUCCESS);

}  // namespace host
