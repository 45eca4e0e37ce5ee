// The built plug-in module, loaded as a host loads it and driven through its raw plugMain, so tests
// see exactly what a host sees: the function codes themselves, and the few sequences every
// module test repeats (instantiate, set a parameter, run a frame, de-instantiate).
#pragma once

#include <GL/glew.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLMixed.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/os/SharedLibrary.h"

namespace vyrtest {

class ModuleUnderTest {
public:
    explicit ModuleUnderTest(const char* path) {
        std::unique_ptr<headless::SharedLibrary> library = headless::SharedLibrary::load(path, error);
        if (!library) return;
        plugMain = reinterpret_cast<FF_Main_FuncPtr>(library->function("plugMain"));
        setLogCallback = reinterpret_cast<FF_SetLogCallback_FuncPtr>(library->function("SetLogCallback"));
        // Never unloaded: a sanitizer can then still name the code behind what the module
        // allocated, and every test of the process sees the module as one host load would.
        loadedForGood().push_back(std::move(library));
    }
    ~ModuleUnderTest() {
        if (plugMain) Call(FF_DEINITIALISE, 0u);
    }
    ModuleUnderTest(const ModuleUnderTest&) = delete;
    ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

    bool Loaded() const { return plugMain != nullptr; }

    // ---- raw function calls

    FFMixed Call(FFUInt32 code, FFUInt32 number, FFInstanceID instance = nullptr) const {
        FFMixed input;
        input.PointerValue = nullptr;
        input.UIntValue = number;
        return plugMain(code, input, instance);
    }
    FFMixed Call(FFUInt32 code, const void* address, FFInstanceID instance = nullptr) const {
        FFMixed input;
        input.PointerValue = const_cast<void*>(address);
        return plugMain(code, input, instance);
    }
    FFUInt32 Answer(FFUInt32 code, FFUInt32 number, FFInstanceID instance = nullptr) const {
        return Call(code, number, instance).UIntValue;
    }
    FFUInt32 Answer(FFUInt32 code, const void* address, FFInstanceID instance = nullptr) const {
        return Call(code, address, instance).UIntValue;
    }

    static float AsFloat(FFMixed value) { return ffgl::FloatFromBits(value.UIntValue); }
    static FFUInt32 FloatBits(float value) { return ffgl::FloatBits(value); }

    // ---- the sequences of a host

    // Instantiates (function 18) at width x height; null when the plug-in refuses.
    FFInstanceID Instantiate(FFUInt32 width, FFUInt32 height) const {
        const FFGLViewportStruct viewport{0, 0, width, height};
        const FFMixed answer = Call(FF_INSTANTIATE_GL, &viewport);
        if (answer.PointerValue == nullptr || answer.UIntValue == FF_FAIL) return nullptr;
        return answer.PointerValue;
    }

    // De-instantiates (function 19).
    FFUInt32 Deinstantiate(FFInstanceID instance) const { return Answer(FF_DEINSTANTIATE_GL, 0u, instance); }

    // Sets parameter `index` to `value` (function 8, the value's bits in the low 32 bits).
    FFUInt32 SetParameter(FFInstanceID instance, FFUInt32 index, float value) const {
        SetParameterStruct request;
        request.ParameterNumber = index;
        request.NewParameterValue.PointerValue = nullptr;
        request.NewParameterValue.UIntValue = FloatBits(value);
        return Answer(FF_SET_PARAMETER, &request, instance);
    }

    // The current value of parameter `index` (function 9).
    float GetParameter(FFInstanceID instance, FFUInt32 index) const {
        return AsFloat(Call(FF_GET_PARAMETER, index, instance));
    }

    // Sets the host time (function 20).
    FFUInt32 SetTime(FFInstanceID instance, double seconds) const { return Answer(FF_SET_TIME, &seconds, instance); }

    // Function 17 with `input` as the only input and `hostFramebuffer` named in the frame
    // record; the caller's framebuffer binding and viewport are used as they are.
    FFUInt32 ProcessFrame(FFInstanceID instance, const headless::InputTexture& input, GLuint hostFramebuffer) const {
        FFGLTextureStruct record = input.record();
        FFGLTextureStruct* inputs[] = {&record};
        ProcessOpenGLStruct frame{1, inputs, hostFramebuffer};
        return Answer(FF_PROCESS_OPENGL, &frame, instance);
    }

    // One frame at host time `seconds`, as hosts call function 17: the output's framebuffer
    // bound and its whole area as the viewport; the binding is undone afterwards.
    FFUInt32 RunFrame(FFInstanceID instance, const headless::InputTexture& input, headless::HostFramebuffer& output,
                      double seconds) const {
        SetTime(instance, seconds);
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glViewport(0, 0, static_cast<GLsizei>(output.width()), static_cast<GLsizei>(output.height()));
        const FFUInt32 answer = ProcessFrame(instance, input, output.fbo());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return answer;
    }

    FF_Main_FuncPtr plugMain = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback = nullptr;
    std::string error;

private:
    static std::vector<std::unique_ptr<headless::SharedLibrary>>& loadedForGood() {
        static auto* libraries = new std::vector<std::unique_ptr<headless::SharedLibrary>>();
        return *libraries;
    }
};

}  // namespace vyrtest
