// Procedurally animated people for synthetic footage. Each person has a build, clothes and
// a timeline of walking, turning round and dancing; people enter from either side during
// the clip and walk out again. Everything follows from the seed.
#pragma once

#include "headless/media/synth/Capsule.h"

#include <cstdint>
#include <vector>

namespace ffglhost::synth {

class SeededRandom;

struct SceneSettings {
    std::uint32_t width = 640;
    std::uint32_t height = 360;
    double seconds = 4.0;
    std::uint32_t people = 3;
    std::uint64_t seed = 1;
};

// One person at one moment: the capsules to draw, back to front, in pixels.
struct PersonPose {
    std::uint32_t id = 0;  // 1-based, stable across frames
    double depth = 0.0;    // 0 far .. 1 near; nearer people are drawn later
    // Where the body sits: feet on the ground at (x, groundY), scale pixels per body height.
    double x = 0.0;
    double groundY = 0.0;
    double scale = 1.0;
    std::vector<Capsule> capsules;
};

class PeopleScene {
public:
    explicit PeopleScene(const SceneSettings& settings);

    // Everyone at that time, far to near (people off screen included: the drawing clips them).
    void posesAt(double seconds, std::vector<PersonPose>& poses) const;

private:
    enum class Activity { Walk, Turn, Dance };
    struct Segment {
        Activity activity = Activity::Walk;
        double start = 0.0;
        double end = 0.0;
        double startX = 0.0;
        int direction = 1;  // heading at the segment's start: +1 right, -1 left
    };
    struct Person {
        std::uint32_t id = 0;
        double depth = 0.0;
        double heightShare = 0.6;  // body height over frame height, nearest depth
        double speed = 0.6;        // body heights per second
        double stepRate = 0.9;     // gait cycles per second
        double gaitPhase = 0.0;
        double danceRate = 1.5;
        double build = 1.0;        // widths
        bool longSleeves = true;
        Look shirt, trousers, skin, hair, shoes;
        std::vector<Segment> timeline;
    };

    // Where a person is at one moment and how they move there: yaw 0 is a profile facing
    // right, pi/2 facing the camera, pi a profile facing left.
    struct Motion {
        double x = 0.0;  // pixels
        double yaw = 0.0;
        double walkAmount = 0.0;
        double danceAmount = 0.0;
    };

    static Person randomPerson(SeededRandom& random, std::uint32_t id);
    Segment entrance(SeededRandom& random, bool presentAtStart, double bodyPixels) const;
    std::vector<Segment> timelineFrom(SeededRandom& random, Segment segment, double pixelsPerSecond) const;

    static Motion motionAt(const Person& person, double seconds, double pixelsPerSecond);
    void pose(const Person& person, double seconds, PersonPose& result) const;

    SceneSettings settings_;
    std::vector<Person> people_;
};

}  // namespace ffglhost::synth
