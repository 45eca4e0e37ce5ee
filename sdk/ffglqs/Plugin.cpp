/*
 * Keeps the parameter objects in step with the descriptions given to the host, and turns them into
 * uniform declarations when the program is built and into uniform values on each frame. Parameters
 * and fragment code must be in place before StartGL(), which compiles the text made from them.
 * ProcessFrame() then advances the clock, fills the uniforms and hands over to the subclass hooks.
 */
#include "ffglqs/Plugin.h"

namespace ffglqs {

// Must stay the first piece of the fragment text: GLSL allows only white space and comments before
// #version.
const char* const Plugin::kFragmentHeader =
    "\n"
    "\t\t#version 410 core\n"
    "\t\tout vec4 fragColor;\n"
    "\t\tuniform vec2 resolution;\n"
    "\t\tuniform float time;\n"
    "\t\tuniform float deltaTime;\n"
    "\t\tuniform int frame;\n"
    "\t\tuniform float bpm;\n"
    "\t\tuniform float phase;\n"
    "\t";

namespace {
// Hands the host back the program it had current when the frame began (normally none),
// however the frame ends.
struct HostProgramRestorer {
    GLint hostProgram = 0;
    HostProgramRestorer() { glGetIntegerv(GL_CURRENT_PROGRAM, &hostProgram); }
    ~HostProgramRestorer() { glUseProgram(static_cast<GLuint>(hostProgram)); }
};
}  // namespace

Plugin::Plugin() = default;

// The index answered to the host is later used to index params, so each description needs exactly
// one entry there, added in the same order. The description is filled first because moving param
// leaves it null.
unsigned Plugin::AddParam(std::shared_ptr<ParamRange> param) {
    ParamDescription description;
    description.name = param->GetName();
    description.type = FF_TYPE_STANDARD;
    description.defaultValue = param->GetValue();
    description.minimum = param->GetRange().min;
    description.maximum = param->GetRange().max;
    description.displayName = param->GetName();
    params.push_back(std::move(param));
    return AddParamDescription(std::move(description));
}

unsigned Plugin::AddParam(std::shared_ptr<ParamOption> param) {
    ParamDescription description;
    description.name = param->GetName();
    description.type = FF_TYPE_OPTION;
    description.defaultValue = param->GetValue();
    const std::vector<std::string>& labels = param->GetLabels();
    // Each element's value is its index, which ParamOption::SetValue() turns back into the choice:
    // the third label is sent as 2.0.
    for (std::size_t i = 0; i < labels.size(); ++i)
        description.elements.push_back({labels[i], static_cast<float>(i)});
    description.displayName = param->GetName();
    params.push_back(std::move(param));
    return AddParamDescription(std::move(description));
}

unsigned Plugin::AddParam(std::shared_ptr<ParamTrigger> param) {
    ParamDescription description;
    description.name = param->GetName();
    description.type = FF_TYPE_EVENT;
    description.defaultValue = 0.0f;
    description.minimum = 0.0f;
    description.maximum = 1.0f;
    description.displayName = param->GetName();
    params.push_back(std::move(param));
    return AddParamDescription(std::move(description));
}

std::shared_ptr<Param> Plugin::FindParam(std::string_view name) const {
    for (const std::shared_ptr<Param>& param : params)
        if (param->GetName() == name) return param;
    return nullptr;
}

FFUInt32 Plugin::SetFloatParameter(unsigned index, float value) {
    if (index >= params.size()) return FF_FAIL;
    // Virtual: an option replaces a value that names no element with 0, and a trigger notes a
    // rising edge.
    params[index]->SetValue(value);
    return FF_SUCCESS;
}

float Plugin::GetFloatParameter(unsigned index) {
    return index < params.size() ? params[index]->GetValue() : 0.0f;
}

// An event named Flash becomes "uniform bool Flash;", an option or range a float. Names are pasted
// unchanged, so they must be valid GLSL identifiers that do not clash with the header's.
std::string Plugin::BuildParamUniformBlock() const {
    std::string block;
    for (const std::shared_ptr<Param>& param : params) {
        const FFUInt32 type = param->GetType();
        const char* glslType = (type == FF_TYPE_BOOLEAN || type == FF_TYPE_EVENT) ? "uniform bool " : "uniform float ";
        block += glslType;
        block += param->GetName();
        block += ";\n";
    }
    return block;
}

std::string Plugin::BuildFragmentProgramText() const {
    return std::string(kFragmentHeader) + GetFragmentHeaderAddition() + BuildParamUniformBlock() + fragmentShaderCode;
}

FFUInt32 Plugin::StartGL(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    // The base class's vertex text is empty, which Compile() refuses, so a subclass has to
    // override GetVertexShaderCode().
    if (!shader.Compile(GetVertexShaderCode(), "", BuildFragmentProgramText())) {
        // StopGL() calls ReleaseResources() even though InitResources() has not run yet, so that
        // hook must cope with resources that were never made.
        StopGL();
        return FF_FAIL;
    }
    if (!quad.Initialise()) {
        StopGL();
        return FF_FAIL;
    }
    if (InitResources() != FF_SUCCESS) {
        StopGL();
        return FF_FAIL;
    }
    currentViewport = *viewport;
    return FF_SUCCESS;
}

FFUInt32 Plugin::ProcessFrame(ProcessOpenGLStruct* frame) {
    clock.Update(GetHostTime());
    // Has to come before shader.Use(), or it would record the plug-in's own program as the host's.
    HostProgramRestorer restoreHostProgram;
    shader.Use();
    SendDefaultUniforms(shader);
    SendParams(shader);
    // Runs after the uniforms are sent: a uniform set here overrides them for this frame, but a
    // parameter changed here reaches the main program only on the next one.
    BeforeRender();
    return RenderFrame(frame);
}

FFUInt32 Plugin::RenderFrame(ProcessOpenGLStruct*) { return FF_SUCCESS; }

FFUInt32 Plugin::StopGL() {
    shader.Release();
    quad.Release();
    ReleaseResources();
    return FF_SUCCESS;
}

void Plugin::SendDefaultUniforms(ffglex::ShaderProgram& program) {
    program.Set("time", clock.Time());
    program.Set("deltaTime", clock.DeltaTime());
    // Update() counts before this is sent, so the first processed frame is 1, not 0.
    program.Set("frame", static_cast<int>(clock.FrameCount()));
    program.Set("resolution", static_cast<float>(currentViewport.width), static_cast<float>(currentViewport.height));
    program.Set("bpm", GetBpm());
    program.Set("phase", GetBarPhase());
}

void Plugin::SendParams(ffglex::ShaderProgram& program) {
    for (const std::shared_ptr<Param>& param : params) {
        const FFUInt32 type = param->GetType();
        // Sends the trigger's present level, which Take() does not clear. An event that rises and
        // falls between two frames arrives as 0 here and is seen only through Take().
        if (type == FF_TYPE_BOOLEAN || type == FF_TYPE_EVENT)
            program.Set(param->GetName(), param->GetValue() != 0.0f ? 1 : 0);
        else
            program.Set(param->GetName(), param->GetValue());
    }
}

}  // namespace ffglqs
