// One frame through one started plug-in: the frame's number for the crash report, the host's
// time and beat, the frame's parameter values, a cleared target, the plug-in's processing,
// and a word on any GL error it leaves. PluginChain runs it for each plug-in in turn.
#pragma once

#include "ffgl/FFGL.h"
#include "headless/core/HostClock.h"
#include "headless/core/ParameterAssignment.h"
#include "headless/gl/GlFunctions.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/session/PluginSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

// Told just before the first plug-in processes the frame and just after the last has (to time
// it on the GPU, say).
class ProcessingObserver {
public:
    virtual void processingStarts() = 0;
    virtual void processingEnds() = 0;

protected:
    ~ProcessingObserver() = default;
};

struct PluginFrame {
    std::uint64_t index = 0;
    headless::HostTime time;
    const std::vector<headless::ParameterAssignment>* assignments = nullptr;  // null: none
    const std::vector<FFGLTextureStruct>* inputs = nullptr;
    headless::HostFramebuffer* output = nullptr;
    // Where this plug-in stands in the frame's chain: the observer is told when the first starts
    // and when the last ends.
    bool first = true;
    bool last = true;
};

struct PluginFrameReport {
    bool quiet = false;           // no word on GL errors
    std::string failureHint;      // appended to the failure, e.g. otherBackendHint()
    ProcessingObserver* observer = nullptr;
};

// False and "plug-in NAME failed to process frame N" when the plug-in does not answer success.
// gl: the functions of the context the session's instance lives in.
bool renderPluginFrame(PluginSession& session, const headless::GlFunctions& gl, const PluginFrame& frame,
                       const PluginFrameReport& report, std::string& error);

}  // namespace ffglhost
