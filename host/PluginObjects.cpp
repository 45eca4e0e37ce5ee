/*
 * Makes and destroys plug-in objects through the registered factory. One prototype, built on first
 * need, supplies the default parameter values that Instantiate copies into a new object before
 * starting GL in it. A failure after that object exists deletes it, so the caller gets either a
 * running instance or kFail. Deinstantiate undoes a successful start.
 */
#include "host/PluginObjects.h"

#include "ffgl/FFGLPluginInfo.h"
#include "host/GlEntryPoints.h"
#include "host/MixedValue.h"

namespace host {
namespace {

CFFGLPlugin* prototype = nullptr;

CFFGLPlugin* createPluginObject() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info || !info->GetFactoryMethod()) return nullptr;
    CFFGLPlugin* object = nullptr;
    if (info->GetFactoryMethod()(&object) != FF_SUCCESS) return nullptr;
    return object;
}

}  // namespace

// A failed attempt leaves the pointer null, so the next call tries the factory again.
CFFGLPlugin* EnsurePrototype() {
    if (!prototype) prototype = createPluginObject();
    return prototype;
}

void DestroyPrototype() {
    delete prototype;
    prototype = nullptr;
}

void ConnectObject(CFFGLPlugin& object) {
    object.Connect();
    object.SetConnected(true);
}

void DisconnectObject(CFFGLPlugin& object) {
    object.Disconnect();
    object.SetConnected(false);
}

FFMixed Instantiate(const FFGLViewportStruct* viewport) {
    if (!viewport) return kFail;
    CFFGLPlugin* defaults = EnsurePrototype();
    if (!defaults) return kFail;
    CFFGLPlugin* object = createPluginObject();
    if (!object) return kFail;
    // Defaults go in before StartGL, so the object starts with them; one refused value fails the
    // whole instantiation.
    for (unsigned i = 0; i < defaults->GetNumParams(); ++i) {
        if (object->SetFloatParameter(i, defaults->GetParamDescription(i)->defaultValue) != FF_SUCCESS) {
            delete object;
            return kFail;
        }
    }
    if (!EnsureGlEntryPoints()) {
        delete object;
        return kFail;
    }
    if (object->StartGL(viewport) != FF_SUCCESS) {
        object->StopGL();  // a failed StartGL already stopped; stopping twice is harmless
        delete object;
        return kFail;
    }
    return FromPointer(object);
}

// The reference is dead once this returns.
FFMixed Deinstantiate(CFFGLPlugin& object) {
    if (object.IsConnected()) DisconnectObject(object);
    object.StopGL();
    delete &object;
    return kSuccess;
}

}  // namespace host
