// The plug-in objects the entry point keeps: the prototype that answers queries made without
// an instance, and the instances it makes and destroys for the host.
#pragma once

#include "ffgl/FFGLPlugin.h"

namespace host {

// The prototype, made from the registered factory on first need; null when it cannot be made.
CFFGLPlugin* EnsurePrototype();
void DestroyPrototype();

// Connect or disconnect, and remember it.
void ConnectObject(CFFGLPlugin& object);
void DisconnectObject(CFFGLPlugin& object);

// A new instance with the prototype's defaults and GL started in `viewport`; its address as
// the instance ID, or FF_FAIL with nothing left behind.
FFMixed Instantiate(const FFGLViewportStruct* viewport);
// Disconnects when connected, stops GL and destroys the instance; FF_SUCCESS.
FFMixed Deinstantiate(CFFGLPlugin& object);

}  // namespace host
