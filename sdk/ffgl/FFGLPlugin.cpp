/*
 * Fallback behaviour for a plug-in that overrides nothing: starting and stopping GL succeed, while
 * drawing and setting a parameter report failure, so a subclass has to supply those.
 */
#include "ffgl/FFGLPlugin.h"

#include <cstdio>

FFUInt32 CFFGLPlugin::StartGL(const FFGLViewportStruct* viewport) {
    if (viewport) currentViewport = *viewport;
    return FF_SUCCESS;
}

FFUInt32 CFFGLPlugin::ProcessFrame(ProcessOpenGLStruct*) { return FF_FAIL; }

FFUInt32 CFFGLPlugin::StopGL() { return FF_SUCCESS; }

FFUInt32 CFFGLPlugin::SetFloatParameter(unsigned, float) { return FF_FAIL; }

float CFFGLPlugin::GetFloatParameter(unsigned) { return 0.0f; }

const char* CFFGLPlugin::GetParameterDisplay(unsigned index) {
    if (index >= GetNumParams()) return nullptr;
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(GetFloatParameter(index)));
    // Kept in a member because the returned pointer must outlive this call; the next call on the
    // same object overwrites the text.
    displayText = text;
    return displayText.c_str();
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    // A std::string cannot be assigned from a null pointer, so null becomes empty.
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}

FFUInt32 CFFGLPlugin::GetInputStatus(unsigned inputIndex) {
    // With a maximum of 2 inputs, indices 0 and 1 are in use and 2 fails.
    return inputIndex < static_cast<unsigned>(GetMaxInputs()) ? FF_INPUT_INUSE : FF_FAIL;
}

unsigned CFFGLPlugin::ConsumeParamEvents(ParamEventStruct*, unsigned) { return 0; }
