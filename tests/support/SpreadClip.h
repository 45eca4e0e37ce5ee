// A fixed synthetic clip for tests of the complete effect: three people of a PeopleScene
// (seed 4), each walking or dancing on the spot at a third of the picture apart, so that they
// never overlap and the tracker keeps one track per person.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "SyntheticCrowd.h"

namespace vyrtest {

class SpreadClip {
public:
    static constexpr std::uint32_t kPeople = 3;

    SpreadClip(std::uint32_t width, std::uint32_t height)
        : width(width), scene(Settings(width, height)), canvas(width, height),
          firstSeen(FirstSeen(scene, kPeople, 6.0)) {}

    bool everyoneSeen() const {
        return std::none_of(firstSeen.begin(), firstSeen.end(), [](double t) { return t < 0.0; });
    }

    // The picture at `seconds` as an RGBA8 upload (rows bottom-up).
    std::vector<std::uint8_t> frame(double seconds) {
        canvas.clear();
        ffglhost::synth::PersonBox box;
        for (std::uint32_t person = 0; person < kPeople; ++person) {
            // Each person's own clock starts when they first appear in the scene.
            scene.posesAt(firstSeen[person] + seconds, poses);
            for (const auto& pose : poses)
                if (pose.id == person + 1 && !pose.capsules.empty())
                    canvas.draw(PlacedAt(pose, width * (0.18 + 0.32 * person)), box);
        }
        return ToUpload(canvas);
    }

private:
    static ffglhost::synth::SceneSettings Settings(std::uint32_t width, std::uint32_t height) {
        ffglhost::synth::SceneSettings settings;
        settings.width = width;
        settings.height = height;
        settings.people = kPeople;
        settings.seed = 4;
        settings.seconds = 6.0;
        return settings;
    }

    std::uint32_t width;
    ffglhost::synth::PeopleScene scene;
    ffglhost::synth::FigureCanvas canvas;
    std::vector<double> firstSeen;
    std::vector<ffglhost::synth::PersonPose> poses;
};

}  // namespace vyrtest
