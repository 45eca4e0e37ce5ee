// How `ffglhost check` tells a plug-in's warm-up from GL objects made in steady frames. A
// plug-in may make objects over its first frames: Vyr Alpha links its programs a slice of time
// per frame and makes each part once its programs are ready. Such a warm-up has gaps: a frame
// may only draw a program once (llvmpipe translates it then) and make nothing, and a driver
// that links on its own threads can leave most of a second without a new object while links
// finish, hundreds of frames when frames are cheap.
//
// The audit is given the census after every frame of one instance and compares it with the one
// before. The warm-up has settled once the counts have not changed for kSettledFrames frames in
// a row and for kSettledSeconds of wall clock; it lasted up to the last frame that changed
// them. Then kAuditedFrames more frames are audited: an object made in them fails (objects
// given back do not). A change after frame kWarmUpBoundFrames fails: a warm-up that has not
// ended by then is a plug-in that keeps making objects.
#pragma once

#include "headless/core/GlObjectCensus.h"

#include <string>

namespace ffglhost {

// Ten frames: Vyr Alpha's warm-up on llvmpipe without a shader cache has runs of up to four
// frames without a new object (frames that only draw a program once, for llvmpipe to translate
// it); ten is more than twice that. A second: one of its programs takes up to 170 ms to link
// and first draw there on 2 cores, and links on a driver's threads that share those cores keep
// the census still for several times that on a slow machine. On cheap frames the second
// decides, on slow ones the ten frames.
constexpr int kSettledFrames = 10;
constexpr double kSettledSeconds = 1.0;
// Twenty frames: an object made every frame, or every few frames, shows in them.
constexpr int kAuditedFrames = 20;
constexpr int kWarmUpBoundFrames = 600;

// Whether the two censuses count as many objects of each kind.
bool sameObjectCounts(const headless::GlObjectCensus& a, const headless::GlObjectCensus& b);

class SteadyFrameAudit {
public:
    // `start`: the census before the first frame (after instantiation); `seconds`: the wall
    // clock then.
    SteadyFrameAudit(const headless::GlObjectCensus& start, double seconds);

    // The census after the next frame (1, 2, ...), and the wall clock once it was taken.
    void observe(const headless::GlObjectCensus& census, double seconds);

    // Settled and audited, or failed: no more frames are needed.
    bool done() const { return phase_ == Phase::Audited || phase_ == Phase::Failed; }
    bool passed() const { return phase_ == Phase::Audited; }
    // The counts have stopped changing, not yet for long enough. The check paces these frames
    // as a live host does, so that links on a driver's threads get the time they get there.
    bool settling() const { return phase_ == Phase::WarmingUp && framesUnchanged_ > 0; }

    // The frames up to the last that changed the counts, and the wall clock they took from the
    // first frame's start.
    int warmUpFrames() const { return lastChangeFrame_; }
    double warmUpSeconds() const { return lastChangeSeconds_ - startSeconds_; }

    // The report's detail, "none made in 20 frames after a warm-up of 6 frames (0.23 s: ...)" or
    // what failed; `where` names the instance ("333x77").
    std::string detail(const std::string& where) const;

private:
    enum class Phase { WarmingUp, Auditing, Audited, Failed };

    Phase phase_ = Phase::WarmingUp;
    headless::GlObjectCensus start_;
    headless::GlObjectCensus previous_;
    headless::GlObjectCensus settled_;  // the census the audited frames are compared with
    double startSeconds_ = 0.0;
    double lastChangeSeconds_ = 0.0;
    int frame_ = 0;
    int lastChangeFrame_ = 0;
    int framesUnchanged_ = 0;
    int settledFrame_ = 0;
    std::string failure_;
};

}  // namespace ffglhost
