/*
 * Turns the caller's wall-clock seconds into a frame number and a host time. Playing, both follow
 * from the two start times that play stores; stopped, both follow from the stored frame alone.
 */
#include "headless/commands/preview/logic/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::preview {
namespace {

// Host time that is a whole number of frames must count as that frame despite rounding.
constexpr double kFrameRounding = 1e-7;

}  // namespace

FrameClock::FrameClock(double framesPerSecond) : framesPerSecond_(framesPerSecond > 0.0 ? framesPerSecond : 30.0) {}

void FrameClock::play(double wallSeconds) {
    if (playing_) return;
    playStartHostSeconds_ = double(pausedPosition_) / framesPerSecond_;
    playStartWallSeconds_ = wallSeconds;
    playing_ = true;
}

void FrameClock::pause(double wallSeconds) {
    if (!playing_) return;
    // Must come before playing_ is cleared, or position would return the old stored frame.
    pausedPosition_ = position(wallSeconds);
    playing_ = false;
}

void FrameClock::step(double wallSeconds) {
    pause(wallSeconds);
    ++pausedPosition_;
}

void FrameClock::holdAt(std::uint64_t position) {
    playing_ = false;
    pausedPosition_ = position;
}

double FrameClock::hostSeconds(double wallSeconds) const {
    if (!playing_) return double(pausedPosition_) / framesPerSecond_;
    // A wall time before the start counts as no time passed.
    return playStartHostSeconds_ + std::max(0.0, wallSeconds - playStartWallSeconds_);
}

std::uint64_t FrameClock::position(double wallSeconds) const {
    if (!playing_) return pausedPosition_;
    // A product of 2.99999999 thus counts as frame 3, not 2.
    return std::uint64_t(std::floor(hostSeconds(wallSeconds) * framesPerSecond_ + kFrameRounding));
}

}  // namespace ffglhost::preview
