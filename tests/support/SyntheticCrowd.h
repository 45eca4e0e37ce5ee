// Synthetic performers for tests that run the whole plug-in: the people of a PeopleScene, each
// kept at a horizontal place of the test's choosing (so they never overlap) while their limbs
// keep moving, drawn and turned into an input-texture upload.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"

namespace vyrtest {

// Moves a pose sideways so that its capsules' horizontal middle lies at `centreX` pixels.
inline ffglhost::synth::PersonPose PlacedAt(ffglhost::synth::PersonPose pose, double centreX) {
    double left = 1e9, right = -1e9;
    for (const auto& capsule : pose.capsules) {
        left = std::min({left, capsule.ax - capsule.radius, capsule.bx - capsule.radius});
        right = std::max({right, capsule.ax + capsule.radius, capsule.bx + capsule.radius});
    }
    const double shift = centreX - (left + right) / 2;
    for (auto& capsule : pose.capsules) {
        capsule.ax += shift;
        capsule.bx += shift;
    }
    pose.x += shift;
    return pose;
}

// For each of the scene's people, in id order, the first time (searched in steps of `step`
// seconds) at which they are in the scene, or -1 for someone never seen.
inline std::vector<double> FirstSeen(const ffglhost::synth::PeopleScene& scene, std::uint32_t people, double seconds,
                                     double step = 0.25) {
    std::vector<double> first(people, -1.0);
    std::vector<ffglhost::synth::PersonPose> now;
    for (double t = 0.0; t < seconds; t += step) {
        scene.posesAt(t, now);
        for (const auto& pose : now)
            if (!pose.capsules.empty() && pose.id >= 1 && pose.id <= people && first[pose.id - 1] < 0.0)
                first[pose.id - 1] = t;
    }
    return first;
}

// The canvas (RGBA floats, premultiplied, rows top-down) as an RGBA8 upload (rows bottom-up).
inline std::vector<std::uint8_t> ToUpload(const ffglhost::synth::FigureCanvas& canvas) {
    const std::uint32_t width = canvas.width(), height = canvas.height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t i = 0; i < width * 4; ++i) {
            const float value = canvas.pixels()[static_cast<std::size_t>(height - 1 - y) * width * 4 + i];
            pixels[static_cast<std::size_t>(y) * width * 4 + i] =
                static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        }
    return pixels;
}

}  // namespace vyrtest
