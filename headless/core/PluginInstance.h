// One instance of a loaded plug-in (function 18), made with a GL context current and used
// with that same context current. It deinstantiates (function 19) in release(); the
// destructor calls release() only if the instance's context is current, and otherwise
// reports it and leaves the instance alive (deinstantiating with the wrong context current
// would have the plug-in delete GL objects in the wrong place). The PluginLibrary it came
// from must outlive it.
#pragma once

#include "ffgl/FFGL.h"
#include "headless/core/FrameRecord.h"
#include "headless/gl/GlObjectOwner.h"

#include <memory>
#include <string>
#include <vector>

namespace headless {

class PluginLibrary;
class InputTexture;
class HostFramebuffer;
struct ParameterAssignment;

class PluginInstance {
public:
    // Instantiates with a viewport of width x height at (0,0). Needs a current GL context.
    // Returns null and an error naming the plug-in if it refuses.
    static std::unique_ptr<PluginInstance> create(PluginLibrary& library, std::uint32_t width, std::uint32_t height,
                                                  std::string& error);

    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Function 19. Idempotent. The instance's GL context must be current.
    void release();
    bool released() const { return id_ == nullptr; }

    FFInstanceID id() const { return id_; }
    PluginLibrary& library() const { return library_; }
    std::uint32_t width() const { return viewport_.width; }
    std::uint32_t height() const { return viewport_.height; }

    // Each returns true when the plug-in answered FF_SUCCESS.
    bool setTime(double seconds);                                          // 20
    bool setBeatInfo(float beatsPerMinute, float barPhase);               // 38
    bool setHostInfo(const std::string& name, const std::string& version);  // 39 (strings kept alive here)
    bool setSampleRate(std::uint32_t samplesPerSecond);                    // 40
    bool setParameter(FFUInt32 index, float value);                        // 8
    bool setTextParameter(FFUInt32 index, const std::string& text);        // 8, text parameters
    bool apply(const ParameterAssignment& assignment);                     // 8, number or text
    bool resize(std::uint32_t width, std::uint32_t height);                // 23
    bool connect();                                                        // 21
    bool disconnect();                                                     // 22

    float parameter(FFUInt32 index) const;                  // 9
    std::string textParameter(FFUInt32 index) const;        // 9, text parameters
    std::string parameterDisplayText(FFUInt32 index) const;  // 7
    std::string parameterDisplayName(FFUInt32 index) const;  // 51; empty if unanswered

    // Function 17: binds target's FBO as the draw and read framebuffer, sets the viewport to
    // its size, hands the plug-in the inputs and target and returns its answer (FF_SUCCESS or
    // FF_FAIL). Framebuffer bindings and viewport are put back afterwards; everything else is
    // left as the plug-in left it, so tests can check what it restored.
    FFUInt32 processFrame(const std::vector<const InputTexture*>& inputs, HostFramebuffer& target);
    FFUInt32 processFrame(const InputTexture& input, HostFramebuffer& target);
    FFUInt32 processFrame(HostFramebuffer& target);
    // For callers that describe inputs themselves (e.g. another plug-in's output).
    FFUInt32 processFrame(const FFGLTextureStruct* inputs, std::size_t inputCount, HostFramebuffer& target);

    // The records handed to the last processFrame, for tests to look at.
    const FrameRecord& lastFrameRecord() const { return frameRecord_; }

private:
    PluginInstance(PluginLibrary& library, FFInstanceID id, const FFGLViewportStruct& viewport);
    FFUInt32 callForAnswer(FFUInt32 functionCode, FFMixed input) const;

    PluginLibrary& library_;
    FFInstanceID id_;
    FFGLViewportStruct viewport_;
    GlObjectOwner owner_;
    FrameRecord frameRecord_;
    std::vector<FFGLTextureStruct> inputRecords_;
    std::string hostName_;
    std::string hostVersion_;
};

}  // namespace headless
