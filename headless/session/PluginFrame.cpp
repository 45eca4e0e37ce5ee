/*
 * Puts the instance into the frame's state first and calls processFrame last, so that the plug-in
 * sees this frame's time, beat and values. session.instance, frame.inputs and frame.output are
 * followed unchecked and must be set; only the assignments and the observer may be null.
 */
#include "headless/session/PluginFrame.h"

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/session/CrashReport.h"

#include <iostream>

namespace ffglhost {

bool renderPluginFrame(PluginSession& session, const headless::GlFunctions& gl, const PluginFrame& frame,
                       const PluginFrameReport& report, std::string& error) {
    headless::PluginInstance& instance = *session.instance;
    setCrashFrame(frame.index);
    instance.setTime(frame.time.seconds);
    instance.setBeatInfo(frame.time.beatsPerMinute, frame.time.barPhase);
    if (frame.assignments)
        for (const auto& assignment : *frame.assignments) instance.apply(assignment);
    frame.output->clear(0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<FFGLTextureStruct>& inputs = *frame.inputs;
    if (report.observer && frame.first) report.observer->processingStarts();
    const FFUInt32 answer = instance.processFrame(inputs.data(), inputs.size(), *frame.output);
    // Told before the answer is looked at, so a last plug-in that fails still ends the observer's
    // measurement.
    if (report.observer && frame.last) report.observer->processingEnds();
    if (answer != FF_SUCCESS) {
        error = "plug-in " + session.library->identity().name + " failed to process frame " +
                std::to_string(frame.index) + report.failureHint;
        return false;
    }
    // Reached only after success. GetError comes before the test of quiet because reading the
    // error also clears it.
    if (const GLenum glError = gl.GetError(); glError != GL_NO_ERROR && !report.quiet)
        std::cerr << "ffglhost: frame " << frame.index << ": GL error 0x" << std::hex << glError << std::dec
                  << " after the plug-in's processing\n";
    return true;
}

}  // namespace ffglhost
