/*
 * Maps an FFGL function code to the spelling of its constant, for use in messages. It is one
 * stateless switch, so it can be called at any time and from any thread, and it allocates nothing.
 */
#include "headless/core/FfglFunctionNames.h"

namespace headless {

// Every path returns a string literal, so the result is never null, stays valid for the whole run
// and must not be freed. The code is a plain integer and not an enum, so the compiler does not
// point out a constant that has no case: a function added to the FFGL header needs its line here
// by hand, or it is reported as unknown. Two constants with the same value would not compile,
// since case labels must differ.
const char* ffglFunctionName(FFUInt32 functionCode) {
    switch (functionCode) {
        case FF_GET_INFO: return "FF_GET_INFO";
        case FF_INITIALISE: return "FF_INITIALISE";
        case FF_DEINITIALISE: return "FF_DEINITIALISE";
        case FF_PROCESS_FRAME: return "FF_PROCESS_FRAME";
        case FF_GET_NUM_PARAMETERS: return "FF_GET_NUM_PARAMETERS";
        case FF_GET_PARAMETER_NAME: return "FF_GET_PARAMETER_NAME";
        case FF_GET_PARAMETER_DEFAULT: return "FF_GET_PARAMETER_DEFAULT";
        case FF_GET_PARAMETER_DISPLAY: return "FF_GET_PARAMETER_DISPLAY";
        case FF_SET_PARAMETER: return "FF_SET_PARAMETER";
        case FF_GET_PARAMETER: return "FF_GET_PARAMETER";
        case FF_GET_PLUGIN_CAPS: return "FF_GET_PLUGIN_CAPS";
        case FF_INSTANTIATE: return "FF_INSTANTIATE";
        case FF_DEINSTANTIATE: return "FF_DEINSTANTIATE";
        case FF_GET_EXTENDED_INFO: return "FF_GET_EXTENDED_INFO";
        case FF_PROCESS_FRAME_COPY: return "FF_PROCESS_FRAME_COPY";
        case FF_GET_PARAMETER_TYPE: return "FF_GET_PARAMETER_TYPE";
        case FF_GET_INPUT_STATUS: return "FF_GET_INPUT_STATUS";
        case FF_PROCESS_OPENGL: return "FF_PROCESS_OPENGL";
        case FF_INSTANTIATE_GL: return "FF_INSTANTIATE_GL";
        case FF_DEINSTANTIATE_GL: return "FF_DEINSTANTIATE_GL";
        case FF_SET_TIME: return "FF_SET_TIME";
        case FF_CONNECT: return "FF_CONNECT";
        case FF_DISCONNECT: return "FF_DISCONNECT";
        case FF_RESIZE: return "FF_RESIZE";
        case FF_GET_NUM_PARAMETER_ELEMENTS: return "FF_GET_NUM_PARAMETER_ELEMENTS";
        case FF_GET_PARAMETER_USAGE: return "FF_GET_PARAMETER_USAGE";
        case FF_GET_PLUGIN_SHORT_NAME: return "FF_GET_PLUGIN_SHORT_NAME";
        case FF_INITIALISE_V2: return "FF_INITIALISE_V2";
        case FF_GET_PARAMETER_ELEMENT_NAME: return "FF_GET_PARAMETER_ELEMENT_NAME";
        case FF_GET_PARAMETER_ELEMENT_VALUE: return "FF_GET_PARAMETER_ELEMENT_VALUE";
        case FF_SET_PARAMETER_ELEMENT_VALUE: return "FF_SET_PARAMETER_ELEMENT_VALUE";
        case FF_SET_BEAT_INFO: return "FF_SET_BEAT_INFO";
        case FF_SET_HOST_INFO: return "FF_SET_HOST_INFO";
        case FF_SET_SAMPLE_RATE: return "FF_SET_SAMPLE_RATE";
        case FF_GET_RANGE: return "FF_GET_RANGE";
        case FF_GET_THUMBNAIL: return "FF_GET_THUMBNAIL";
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return "FF_GET_NUM_FILE_PARAMETER_EXTENSIONS";
        case FF_GET_FILE_PARAMETER_EXTENSION: return "FF_GET_FILE_PARAMETER_EXTENSION";
        case FF_GET_PARAMETER_VISIBILITY: return "FF_GET_PARAMETER_VISIBILITY";
        case FF_GET_PARAMETER_EVENTS: return "FF_GET_PARAMETER_EVENTS";
        case FF_GET_NUM_ELEMENT_SEPARATORS: return "FF_GET_NUM_ELEMENT_SEPARATORS";
        case FF_GET_SEPARATOR_ELEMENT_INDEX: return "FF_GET_SEPARATOR_ELEMENT_INDEX";
        case FF_ENABLE_PLUGIN_CAP: return "FF_ENABLE_PLUGIN_CAP";
        case FF_GET_PARAMETER_GROUP: return "FF_GET_PARAMETER_GROUP";
        case FF_GET_PARAMETER_DISPLAY_NAME: return "FF_GET_PARAMETER_DISPLAY_NAME";
        // Takes in any value without a case, such as a code from a newer header. The text is the
        // same for all of them and leaves out the number, so a caller that has to tell unknown
        // codes apart must print the code as well. It is worded to fit into a sentence where a
        // name would stand.
        default: return "an unknown function";
    }
}

}  // namespace headless
