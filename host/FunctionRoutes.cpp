/*
 * Holds the fixed table that says which family of answers handles a function code and which
 * plug-in object must be found first, and searches it. plugMain's dispatch looks a code up here
 * before it touches any object, so the answerer column settles whether a prototype gets made or a
 * missing instance ends the call. FF_GET_PARAMETER_NAME, for example, is marked Prototype and
 * works with no instance, while FF_SET_PARAMETER is marked Instance and answers FF_FAIL without
 * one. A row alone is not enough: the family's function must also have a case for the code.
 */
#include "host/FunctionRoutes.h"

namespace host {
namespace {

// Every code with a function. The rest (the FFGL 1 codes 1, 3, 11, 12, 14, and 24 to 30 and
// every code above 51) answer FF_FAIL.
constexpr Route kRoutes[] = {
    {FF_GET_INFO, Family::Information, Answerer::Module},
    {FF_GET_EXTENDED_INFO, Family::Information, Answerer::Module},
    {FF_GET_PLUGIN_CAPS, Family::Information, Answerer::Prototype},
    {FF_GET_INPUT_STATUS, Family::Information, Answerer::Instance},
    {FF_GET_PLUGIN_SHORT_NAME, Family::Information, Answerer::Module},
    {FF_ENABLE_PLUGIN_CAP, Family::Information, Answerer::Module},
    {FF_GET_THUMBNAIL, Family::Information, Answerer::Module},

    {FF_INITIALISE_V2, Family::Instances, Answerer::Module},
    {FF_DEINITIALISE, Family::Instances, Answerer::Module},
    {FF_INSTANTIATE_GL, Family::Instances, Answerer::Module},
    {FF_DEINSTANTIATE_GL, Family::Instances, Answerer::Instance},
    {FF_CONNECT, Family::Instances, Answerer::Instance},
    {FF_DISCONNECT, Family::Instances, Answerer::Instance},
    {FF_RESIZE, Family::Instances, Answerer::Instance},

    {FF_PROCESS_OPENGL, Family::Frames, Answerer::Instance},

    {FF_SET_TIME, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_BEAT_INFO, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_HOST_INFO, Family::TimeAndHost, Answerer::Instance},
    {FF_SET_SAMPLE_RATE, Family::TimeAndHost, Answerer::Instance},

    {FF_GET_NUM_PARAMETERS, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_NAME, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_DEFAULT, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_TYPE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_USAGE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_RANGE, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_PARAMETER_GROUP, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_NUM_ELEMENT_SEPARATORS, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_SEPARATOR_ELEMENT_INDEX, Family::ParameterDescriptions, Answerer::Prototype},
    {FF_GET_NUM_PARAMETER_ELEMENTS, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_ELEMENT_NAME, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_ELEMENT_VALUE, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_PARAMETER_VISIBILITY, Family::ParameterDescriptions, Answerer::InstanceOrPrototype},
    {FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, Family::ParameterDescriptions, Answerer::Module},
    {FF_GET_FILE_PARAMETER_EXTENSION, Family::ParameterDescriptions, Answerer::Module},

    {FF_GET_PARAMETER_DISPLAY, Family::ParameterValues, Answerer::Instance},
    {FF_SET_PARAMETER, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER, Family::ParameterValues, Answerer::Instance},
    {FF_SET_PARAMETER_ELEMENT_VALUE, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER_EVENTS, Family::ParameterValues, Answerer::Instance},
    {FF_GET_PARAMETER_DISPLAY_NAME, Family::ParameterValues, Answerer::Instance},
};

}  // namespace

// The result points into the constant table, so it stays valid while the module is loaded and the
// caller must not free it. The search stops at the first match, so a second row for the same code
// would never be reached.
const Route* FindRoute(FFUInt32 functionCode) {
    // Iterating by reference matters, because the address of a loop copy would dangle after the
    // return.
    for (const Route& route : kRoutes)
        if (route.code == functionCode) return &route;
    // Null is an ordinary result here: dispatch turns it into FF_FAIL before any object is looked
    // up or made.
    return nullptr;
}

}  // namespace host
