// The answers of plugMain, one function per family of FFGL function codes. Each is called
// only for codes of its family (FunctionRoutes.h), with the object the routing table names
// already found: never null except for codes answered without an object.
#pragma once

#include "host/HostCall.h"

namespace host {

// Identity records, capabilities, input status, short name, thumbnail.
FFMixed AnswerInformation(const Call& call);
// The prototype's life, instantiation and de-instantiation, connection, resize.
FFMixed AnswerInstances(const Call& call);
// Drawing one frame in the host's GL context.
FFMixed AnswerFrames(const Call& call);
// Values the host sends between frames: time, beat, host identity, sample rate.
FFMixed AnswerTimeAndHost(const Call& call);
// What the host reads about the parameters: count, names, defaults, types, ranges, elements.
FFMixed AnswerParameterDescriptions(const Call& call);
// What one instance holds: values, their display texts, element values, events, display names.
FFMixed AnswerParameterValues(const Call& call);

}  // namespace host
