// What a call into plugMain was given, in words, for the messages about a crash: the
// parameter index and value of a parameter call, the size of a viewport, the time of a set
// time, "a null record" where a record's address was null. Read before the call is made, from
// records the host itself filled, so that a crash inside the call can still be described.
#pragma once

#include "ffgl/FFGL.h"

#include <string>

namespace headless {

// "index 3", "index 3, value 0.5", "index 3, a text", "index 2, element 1", "64x64",
// "time 1.5", "a null record"; empty for a function that takes nothing worth naming.
std::string describeCallArguments(FFUInt32 functionCode, FFMixed input);

// Whether the function's input names a parameter (by index, or in a record): the calls whose
// arguments say which parameter a crash came with.
bool callNamesParameter(FFUInt32 functionCode);

}  // namespace headless
