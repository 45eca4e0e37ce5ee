// One frame through a started plug-in, as `render` and `preview` both make it: the frame's
// number for the crash report, the host's time and beat, the frame's parameter values, a
// cleared framebuffer, the plug-in's processing, and a word on any GL error it leaves.
#pragma once

#include "headless/core/HostClock.h"
#include "headless/core/ParameterAssignment.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/session/PluginSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

// Told just before and after the plug-in processes the frame (to time it on the GPU, say).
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
    const std::vector<const headless::InputTexture*>* inputs = nullptr;
    headless::HostFramebuffer* output = nullptr;
};

struct PluginFrameReport {
    bool quiet = false;           // no word on GL errors
    std::string failureHint;      // appended to the failure, e.g. otherBackendHint()
    ProcessingObserver* observer = nullptr;
};

// False and "plug-in NAME failed to process frame N" when the plug-in does not answer success.
bool renderPluginFrame(PluginSession& session, const PluginFrame& frame, const PluginFrameReport& report,
                       std::string& error);

}  // namespace ffglhost
