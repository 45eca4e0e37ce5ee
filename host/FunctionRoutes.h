// Which family answers each FFGL function code, and which plug-in object answers it: the one
// place that says which codes need an instance and which the prototype answers.
#pragma once

#include "ffgl/FFGL.h"

namespace host {

enum class Family { Information, Instances, Frames, TimeAndHost, ParameterDescriptions, ParameterValues };

enum class Answerer {
    Module,               // no object: answered from the module's records, or not at all
    Prototype,            // the prototype, made first if absent
    InstanceOrPrototype,  // the instance the host names, else the prototype
    Instance,             // the instance the host names; FF_FAIL without one
};

struct Route {
    FFUInt32 code;
    Family family;
    Answerer answerer;
};

// The route of a code, or null for a code without a function (answered FF_FAIL).
const Route* FindRoute(FFUInt32 functionCode);

}  // namespace host
