// A value resolved for one parameter, ready for PluginInstance::apply: a number in the
// parameter's own units, or text for a text parameter.
#pragma once

#include "ffgl/FFGL.h"

#include <string>

namespace headless {

struct ParameterAssignment {
    FFUInt32 index = 0;
    std::string parameterName;
    bool isText = false;
    float value = 0.0f;
    std::string text;
};

}  // namespace headless
