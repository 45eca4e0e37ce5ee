// The instances family and the frames family: both act on the plug-in objects' life and GL.
#include "host/FamilyAnswers.h"
#include "host/PluginObjects.h"

namespace host {

// Initialise, deinitialise and instantiate are routed as Module, so call.object is null in those
// cases and must not be used there; the other four codes arrive with an instance.
FFMixed AnswerInstances(const Call& call) {
    switch (call.code) {
        case FF_INITIALISE_V2: return EnsurePrototype() ? kSuccess : kFail;
        case FF_DEINITIALISE: DestroyPrototype(); return kSuccess;
        // The viewport address is not checked here, so Instantiate receives null when the host
        // sends none.
        case FF_INSTANTIATE_GL: return Instantiate(call.record<const FFGLViewportStruct>());
        case FF_DEINSTANTIATE_GL: return Deinstantiate(*call.object);
        case FF_CONNECT: ConnectObject(*call.object); return kSuccess;
        case FF_DISCONNECT: DisconnectObject(*call.object); return kSuccess;
        case FF_RESIZE:
            return WithRecord<const FFGLViewportStruct>(call, [&](const FFGLViewportStruct& viewport) {
                call.object->Resize(viewport);
                return kSuccess;
            });
        default: return kFail;
    }
}

FFMixed AnswerFrames(const Call& call) {
    switch (call.code) {
        case FF_PROCESS_OPENGL:
            return WithRecord<ProcessOpenGLStruct>(call, [&](ProcessOpenGLStruct& frame) {
                // Covers a host that draws without sending FF_CONNECT first. A null frame record
                // never gets this far, so it leaves the connection state alone.
                if (!call.object->IsConnected()) ConnectObject(*call.object);
                return FromUInt(call.object->ProcessFrame(&frame));
            });
        default: return kFail;
    }
}

}  // namespace host
