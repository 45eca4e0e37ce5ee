// What a plug-in says about one of its parameters, gathered from the parameter function
// codes (names, types, defaults, ranges, option elements, visibility, usage, group).
#pragma once

#include "ffgl/FFGL.h"

#include <string>
#include <vector>

namespace headless {

// One element of an option parameter: its label and the value the host sends to choose it.
struct ParameterOption {
    std::string label;
    float value = 0.0f;
};

struct ParameterDescription {
    FFUInt32 index = 0;
    std::string name;
    std::string displayName;  // from an instance (function 51); empty until asked, or if unsupported
    FFUInt32 type = FF_TYPE_STANDARD;
    FFUInt32 usage = FF_USAGE_STANDARD;
    float defaultValue = 0.0f;
    std::string defaultText;  // text parameters: the default text instead of a number
    bool hasRange = false;    // false when the plug-in did not answer function 41
    float min = 0.0f;
    float max = 1.0f;
    bool visible = true;
    std::string group;
    std::vector<ParameterOption> options;  // option parameters only
};

// "standard", "option", "boolean", ...; "type N" for codes the host does not know.
std::string parameterTypeName(FFUInt32 type);

// Whether the parameter's value is text (a text or a file parameter) rather than a number.
bool takesText(FFUInt32 type);

}  // namespace headless
