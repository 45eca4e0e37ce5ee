/*
 * Judges, one census at a time, whether a plug-in goes on making GL objects once its warm-up is
 * over. The audit starts from the census taken before the first frame; observe then takes one
 * census per frame, in order, and moves the phase from warming up to auditing and on to audited or
 * failed, after which further censuses are ignored. Changes are measured against the frame before
 * while warming up, and against the settled census afterwards. The wording of the result is put
 * together from the same frame numbers and times.
 */
#include "headless/commands/check/SteadyFrameAudit.h"

#include <cstdio>

namespace ffglhost {
namespace {

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string framesText(int frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

}  // namespace

bool sameObjectCounts(const headless::GlObjectCensus& a, const headless::GlObjectCensus& b) {
    if (a.kinds.size() != b.kinds.size()) return false;
    for (std::size_t i = 0; i < a.kinds.size(); ++i)
        if (a.kinds[i].count != b.kinds[i].count) return false;
    return true;
}

SteadyFrameAudit::SteadyFrameAudit(const headless::GlObjectCensus& start, double seconds)
    : start_(start), previous_(start), startSeconds_(seconds), lastChangeSeconds_(seconds) {}

void SteadyFrameAudit::observe(const headless::GlObjectCensus& census, double seconds) {
    if (done()) return;
    ++frame_;
    const bool changed = !sameObjectCounts(previous_, census);
    previous_ = census;
    framesUnchanged_ = changed ? 0 : framesUnchanged_ + 1;

    if (phase_ == Phase::WarmingUp) {
        if (changed) {
            // A change on frame 600 is still accepted and one on frame 601 fails. The counts may
            // also have changed without growing, hence the second wording.
            if (frame_ > kWarmUpBoundFrames) {
                const std::string grown = headless::growth(start_, census);
                failure_ = "no end to the warm-up within " + framesText(kWarmUpBoundFrames) + " (" +
                           secondsText(seconds - startSeconds_) + "): " +
                           (grown.empty() ? "the counts still change" : grown + " from frame 0") + " to frame " +
                           std::to_string(frame_);
                phase_ = Phase::Failed;
                return;
            }
            lastChangeFrame_ = frame_;
            lastChangeSeconds_ = seconds;
            return;
        }
        // With the last change on frame 6, the earliest frame to settle on is 16, and only if a
        // second has passed since frame 6; the audit then covers frames 17 to 36.
        if (framesUnchanged_ >= kSettledFrames && seconds - lastChangeSeconds_ >= kSettledSeconds) {
            phase_ = Phase::Auditing;
            settled_ = census;
            settledFrame_ = frame_;
        }
        return;
    }

    const std::string grown = headless::growth(settled_, census);
    if (!grown.empty()) {
        failure_ = "made: " + grown + " from frame " + std::to_string(settledFrame_) + " to frame " +
                   std::to_string(frame_);
        phase_ = Phase::Failed;
        return;
    }
    if (frame_ - settledFrame_ >= kAuditedFrames) phase_ = Phase::Audited;
}

std::string SteadyFrameAudit::detail(const std::string& where) const {
    std::string warmUp = "no warm-up (every object made before the first frame)";
    if (lastChangeFrame_ > 0) {
        // settled_ stays empty until the warm-up settles, so before that the latest census takes
        // its place.
        const std::string made = headless::growth(start_, phase_ == Phase::WarmingUp ? previous_ : settled_);
        warmUp = "a warm-up of " + framesText(lastChangeFrame_) + " (" + secondsText(warmUpSeconds()) +
                 (made.empty() ? "" : ": " + made) + ")";
    }
    switch (phase_) {
        case Phase::Audited:
            return "none made in " + framesText(kAuditedFrames) + " after " + warmUp + " and " +
                   std::to_string(settledFrame_ - lastChangeFrame_) + " without a change, at " + where;
        case Phase::Failed:
            // Settling takes at least ten frames, so a settled frame of 0 means that the warm-up
            // itself failed.
            if (settledFrame_ == 0) return failure_ + " at " + where;
            return failure_ + " at " + where + ", after " + warmUp;
        case Phase::WarmingUp:
        case Phase::Auditing: break;
    }
    return "not audited to the end: " + framesText(frame_) + " at " + where;
}

}  // namespace ffglhost
