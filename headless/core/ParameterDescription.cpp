/*
 * Maps parameter type codes to readable words and tells which types carry text, by plain
 * comparison with the FF_TYPE constants.
 */
#include "headless/core/ParameterDescription.h"

namespace headless {

std::string parameterTypeName(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: return "boolean";
        case FF_TYPE_EVENT: return "event";
        case FF_TYPE_RED: return "red";
        case FF_TYPE_GREEN: return "green";
        case FF_TYPE_BLUE: return "blue";
        case FF_TYPE_XPOS: return "x position";
        case FF_TYPE_YPOS: return "y position";
        case FF_TYPE_FILE: return "file";
        case FF_TYPE_STANDARD: return "standard";
        case FF_TYPE_OPTION: return "option";
        case FF_TYPE_BUFFER: return "buffer";
        case FF_TYPE_INTEGER: return "integer";
        case FF_TYPE_HUE: return "hue";
        case FF_TYPE_SATURATION: return "saturation";
        case FF_TYPE_BRIGHTNESS: return "brightness";
        case FF_TYPE_ALPHA: return "alpha";
        case FF_TYPE_TEXT: return "text";
        // An unlisted code is not an error; its number stays in the text so that a message can
        // still identify it.
        default: return "type " + std::to_string(type);
    }
}

// A type added here needs a matching case in ParameterTable::resolve(), which switches on the same
// two constants itself.
bool takesText(FFUInt32 type) {
    return type == FF_TYPE_TEXT || type == FF_TYPE_FILE;
}

}  // namespace headless
