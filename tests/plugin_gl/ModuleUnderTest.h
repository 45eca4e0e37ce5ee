// The built plug-in module, loaded with dlopen and driven through its raw plugMain, so tests
// see exactly what a host sees.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "ffgl/FFGL.h"

namespace vyrtest {

class ModuleUnderTest {
public:
    explicit ModuleUnderTest(const char* path) {
        // Never unloaded: a sanitizer can then still name the code behind what the module allocated.
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            error = dlerror();
            return;
        }
        plugMain = reinterpret_cast<FF_Main_FuncPtr>(dlsym(handle, "plugMain"));
        setLogCallback = reinterpret_cast<FF_SetLogCallback_FuncPtr>(dlsym(handle, "SetLogCallback"));
    }
    ~ModuleUnderTest() {
        if (plugMain) Call(FF_DEINITIALISE, 0u);
        if (handle) dlclose(handle);
    }
    ModuleUnderTest(const ModuleUnderTest&) = delete;
    ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

    bool Loaded() const { return plugMain != nullptr; }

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

    static float AsFloat(FFMixed value) {
        float result;
        std::memcpy(&result, &value.UIntValue, sizeof(result));
        return result;
    }
    static FFUInt32 FloatBits(float value) {
        FFUInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // Instantiates (function 18) at width x height; null when the plug-in refuses.
    FFInstanceID Instantiate(FFUInt32 width, FFUInt32 height) const {
        const FFGLViewportStruct viewport{0, 0, width, height};
        const FFMixed answer = Call(FF_INSTANTIATE_GL, &viewport);
        if (answer.PointerValue == nullptr || answer.UIntValue == FF_FAIL) return nullptr;
        return answer.PointerValue;
    }

    void* handle = nullptr;
    FF_Main_FuncPtr plugMain = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback = nullptr;
    std::string error;
};

}  // namespace vyrtest
