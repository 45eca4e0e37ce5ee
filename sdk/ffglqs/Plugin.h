// The quick-start plug-in object: owns the host parameters and their uniforms, the main
// program with its standard uniforms and clock, and the screen quad, and runs the GL
// lifecycle around four hooks a subclass fills in (InitResources, BeforeRender, RenderFrame,
// ReleaseResources).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ffgl/FFGLPlugin.h"
#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "ffglqs/Param.h"
#include "ffglqs/ParamOption.h"
#include "ffglqs/ParamRange.h"
#include "ffglqs/ParamTrigger.h"
#include "ffglqs/PluginClock.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    Plugin();
    ~Plugin() override = default;

    // ---- GL lifecycle
    // Compiles the main program, makes the screen quad, then InitResources; on any failure
    // releases everything (StopGL) and answers FF_FAIL.
    FFUInt32 StartGL(const FFGLViewportStruct* viewport) override;
    // Clock, main program with standard and parameter uniforms, BeforeRender, RenderFrame;
    // always ends with the host's program current again.
    FFUInt32 ProcessFrame(ProcessOpenGLStruct* frame) override;
    // Releases the main program and the quad, then ReleaseResources. Safe to repeat.
    FFUInt32 StopGL() override;

    FFUInt32 SetFloatParameter(unsigned index, float value) override;
    float GetFloatParameter(unsigned index) override;

    // ---- hooks
    virtual FFUInt32 InitResources() { return FF_SUCCESS; }
    virtual void BeforeRender() {}
    virtual FFUInt32 RenderFrame(ProcessOpenGLStruct* frame);
    virtual void ReleaseResources() {}

    // ---- parameters
    // Appends a parameter and its host-side description; answers its host index.
    unsigned AddParam(std::shared_ptr<ParamRange> param);
    unsigned AddParam(std::shared_ptr<ParamOption> param);
    unsigned AddParam(std::shared_ptr<ParamTrigger> param);
    // The first parameter whose name equals `name` exactly, or null.
    std::shared_ptr<Param> FindParam(std::string_view name) const;
    const std::vector<std::shared_ptr<Param>>& GetParams() const { return params; }
    using CFFGLPluginManager::SetParamDisplayName;

    // ---- shader texts
    // The effect's fragment code, compiled at the next StartGL behind the header and the
    // parameter uniforms.
    void SetFragmentShader(std::string code) { fragmentShaderCode = std::move(code); }
    const std::string& GetFragmentShaderCode() const { return fragmentShaderCode; }
    std::string BuildFragmentProgramText() const;
    std::string BuildParamUniformBlock() const;
    virtual std::string GetVertexShaderCode() const { return {}; }
    // Declarations a subclass adds after the common fragment header.
    virtual std::string GetFragmentHeaderAddition() const { return {}; }

    static const char* const kFragmentHeader;

    // ---- per-frame uniforms
    void SendDefaultUniforms(ffglex::ShaderProgram& program);
    void SendParams(ffglex::ShaderProgram& program);

    const PluginClock& GetClock() const { return clock; }
    const ffglex::ShaderProgram& GetShader() const { return shader; }

protected:
    ffglex::ShaderProgram shader;
    ffglex::ScreenQuad quad;
    PluginClock clock;

private:
    std::vector<std::shared_ptr<Param>> params;
    std::string fragmentShaderCode;
};

}  // namespace ffglqs
