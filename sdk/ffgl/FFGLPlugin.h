// A plug-in object as the host's dispatch sees it: the values the host sends (time, beat,
// viewport, host identity, sample rate, connection state) and the operations each function
// code reaches. Subclasses provide the GL work and the parameter values.
#pragma once

#include <string>

#include "ffgl/FFGLPluginManager.h"

class CFFGLPlugin : public CFFGLPluginManager {
public:
    CFFGLPlugin() = default;
    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;
    ~CFFGLPlugin() override = default;

    // ---- GL lifecycle (functions 18, 17, 19)
    virtual FFUInt32 StartGL(const FFGLViewportStruct* viewport);
    virtual FFUInt32 ProcessFrame(ProcessOpenGLStruct* frame);
    virtual FFUInt32 StopGL();

    // ---- parameters (functions 7, 8, 9)
    virtual FFUInt32 SetFloatParameter(unsigned index, float value);
    virtual float GetFloatParameter(unsigned index);
    // The current value printed with "%f"; null for an index past the end.
    virtual const char* GetParameterDisplay(unsigned index);

    // ---- values the host sends between frames (functions 20, 38, 39, 40, 23)
    virtual void SetTime(double seconds) { hostTime = seconds; }
    virtual void SetBeatInfo(float newBpm, float newBarPhase) {
        bpm = newBpm;
        barPhase = newBarPhase;
    }
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(FFInt32 rate) { sampleRate = rate; }
    virtual void Resize(const FFGLViewportStruct& newViewport) { currentViewport = newViewport; }

    // ---- connection (functions 21, 22) and inputs (function 16)
    virtual FFUInt32 Connect() { return FF_SUCCESS; }
    virtual FFUInt32 Disconnect() { return FF_SUCCESS; }
    virtual FFUInt32 GetInputStatus(unsigned inputIndex);

    // ---- parameter events (function 46)
    virtual void OnBeforeParamEvents() {}
    // Number of parameters with a pending change event.
    virtual unsigned GetNumPendingParamEvents() const { return 0; }
    // Copies out and clears up to `capacity` pending events; answers how many were copied.
    virtual unsigned ConsumeParamEvents(ParamEventStruct* events, unsigned capacity);

    bool IsConnected() const { return connected; }
    void SetConnected(bool isConnected) { connected = isConnected; }

    const FFGLViewportStruct& GetViewport() const { return currentViewport; }
    double GetHostTime() const { return hostTime; }
    float GetBpm() const { return bpm; }
    float GetBarPhase() const { return barPhase; }
    FFInt32 GetSampleRate() const { return sampleRate; }
    const std::string& GetHostName() const { return hostName; }
    const std::string& GetHostVersion() const { return hostVersion; }

protected:
    FFGLViewportStruct currentViewport{0, 0, 0, 0};

private:
    double hostTime = 0.0;
    float bpm = 120.0f;
    float barPhase = 0.0f;
    FFInt32 sampleRate = 0;
    std::string hostName;
    std::string hostVersion;
    bool connected = false;
    std::string displayText;
};
