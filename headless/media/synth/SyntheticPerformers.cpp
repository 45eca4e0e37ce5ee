/*
 * Plays the default clip as a frame source, drawing each frame on demand. A call to next turns the
 * frame index into a time, draws the people on one reused canvas and converts that into the
 * caller's image. The index only moves forward, so an instance plays once.
 */
#include "headless/media/synth/SyntheticPerformers.h"

#include "headless/media/synth/SynthFrame.h"

#include <cmath>
#include <vector>

namespace ffglhost::synth {
namespace {

class SyntheticPerformers final : public FrameSource {
public:
    SyntheticPerformers() : scene_(settings()), canvas_(ClipDefaults::width, ClipDefaults::height) {
        info_.width = ClipDefaults::width;
        info_.height = ClipDefaults::height;
        info_.framesPerSecond = ClipDefaults::framesPerSecond;
        info_.frameCount = frameCount();
        info_.hasAlpha = true;
        info_.description = "the synthetic performers";
    }
    const SourceInfo& info() const override { return info_; }
    bool next(headless::Image& frame, std::string& error) override {
        error.clear();
        // The end is reported as false with error empty, and frame is left untouched.
        if (index_ >= frameCount()) return false;
        drawPeopleAt(scene_, double(index_) / ClipDefaults::framesPerSecond, canvas_, poses_, boxes_);
        synthFrameAsStored(canvas_, {}, true, frame);
        ++index_;
        return true;
    }

private:
    // As `ffglhost synth` works them out from its defaults.
    static std::uint64_t frameCount() {
        // 4 s at 30 frames per second gives 120 frames, so the last is drawn at 119 / 30, about
        // 3.97 s.
        return std::uint64_t(std::llround(ClipDefaults::seconds * ClipDefaults::framesPerSecond));
    }
    static SceneSettings settings() {
        SceneSettings scene;
        scene.width = ClipDefaults::width;
        scene.height = ClipDefaults::height;
        // Derived from the whole frame count, so the scene lasts exactly as long as its frames
        // even when the count was rounded.
        scene.seconds = double(frameCount()) / ClipDefaults::framesPerSecond;
        scene.people = ClipDefaults::people;
        scene.seed = ClipDefaults::seed;
        return scene;
    }

    SourceInfo info_;
    PeopleScene scene_;
    FigureCanvas canvas_;
    std::vector<PersonPose> poses_;
    FrameBoxes boxes_;
    std::uint64_t index_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> openSyntheticPerformers() {
    return std::make_unique<SyntheticPerformers>();
}

}  // namespace ffglhost::synth
