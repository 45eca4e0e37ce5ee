/*
 * Passes the host's time, beat, host details and sample rate on to the plug-in object of the call.
 * Three of them arrive as records, unpacked in callbacks given to WithRecord; the sample rate is
 * read as a plain number.
 */
#include "host/FamilyAnswers.h"

namespace host {

// `call.object` must not be null, as it is dereferenced before the code is looked at. Other codes
// answer kFail.
FFMixed AnswerTimeAndHost(const Call& call) {
    CFFGLPlugin& object = *call.object;
    switch (call.code) {
        case FF_SET_TIME:
            return WithRecord<const double>(call, [&](const double& seconds) {
                object.SetTime(seconds);
                return kSuccess;
            });
        case FF_SET_BEAT_INFO:
            return WithRecord<const SetBeatinfoStruct>(call, [&](const SetBeatinfoStruct& beat) {
                object.SetBeatInfo(beat.bpm, beat.barPhase);
                return kSuccess;
            });
        case FF_SET_HOST_INFO:
            return WithRecord<const SetHostinfoStruct>(call, [&](const SetHostinfoStruct& hostInfo) {
                object.SetHostInfo(hostInfo.name, hostInfo.version);
                return kSuccess;
            });
        case FF_SET_SAMPLE_RATE: object.SetSampleRate(static_cast<FFInt32>(call.number())); return kSuccess;
        default: return kFail;
    }
}

}  // namespace host
