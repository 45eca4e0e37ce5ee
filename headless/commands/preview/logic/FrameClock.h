// The preview's transport. Playing, host time follows the wall clock from where play began,
// and the frame on show is the one that time falls in; paused, time stands at a whole frame,
// position / fps, and each step moves it on by exactly one frame, as `ffglhost render` does.
// Wall-clock seconds come from the caller, so that the clock can be driven in tests.
#pragma once

#include <cstdint>

namespace ffglhost::preview {

class FrameClock {
public:
    explicit FrameClock(double framesPerSecond);

    double framesPerSecond() const { return framesPerSecond_; }
    bool playing() const { return playing_; }

    void play(double wallSeconds);
    // Stops on the frame that is on show at that moment.
    void pause(double wallSeconds);
    // Paused: one frame on. Playing: pauses on the frame after the one on show.
    void step(double wallSeconds);
    // Paused, at this frame (the clip's end when it does not loop).
    void holdAt(std::uint64_t position);

    // The frame on show at that moment, counted from 0 at the clip's start.
    std::uint64_t position(double wallSeconds) const;
    // The host time to send with it. Paused, exactly position / fps.
    double hostSeconds(double wallSeconds) const;

private:
    double framesPerSecond_;
    bool playing_ = false;
    std::uint64_t pausedPosition_ = 0;
    double playStartHostSeconds_ = 0.0;
    double playStartWallSeconds_ = 0.0;
};

}  // namespace ffglhost::preview
