/*
 * Invents a group of people from a seed and tells where each body part is at any moment of the
 * clip. The constructor makes all the random choices: looks, proportions and, for each person, a
 * timeline of walks, turns and dances. After that posesAt() works from the time alone, so frames
 * can be asked for in any order. It turns each person into a list of coloured capsules in pixels,
 * in painting order, and sorts the people from far to near, ready to be drawn one after another.
 */
#include "PeopleScene.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnSeconds = 0.7;

// The hue wraps at 1 and must not be negative. For hue 0.25, saturation 0.5 and value 0.8, h is
// 1.5, c is 0.4 and x is 0.2; sector 1 gives (0.2, 0.4, 0), and adding m = 0.4 makes (0.6, 0.8,
// 0.4).
Colour fromHsv(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 1.0) * 6.0;
    const double c = value * saturation;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const double m = value - c;
    return {r + m, g + m, b + m};
}

Look clothing(SeededRandom& random, double minValue, double maxValue) {
    Look look;
    look.colour = fromHsv(random.unit(), random.between(0.25, 0.85), random.between(minValue, maxValue));
    // The 4 has to match the number of patterns, as the drawn number is cast straight to the enum.
    look.pattern = Pattern(random.below(4));
    // In body heights, so the pattern scales with the person: at 200 pixels tall the period is 5
    // to 14 pixels.
    look.patternPeriod = random.between(0.025, 0.07);
    look.salt = random.nextBits();
    return look;
}

Look plain(Colour colour) {
    Look look;
    look.colour = colour;
    return look;
}

Colour shaded(Colour colour, double factor) {
    return {colour.red * factor, colour.green * factor, colour.blue * factor};
}

// A point of the body: x along the screen (body heights), y up from the feet.
struct BodyPoint {
    double x = 0.0;
    double y = 0.0;
};

// Angle 0 points straight down and a positive one swings towards the right of the screen; at pi/2
// the limb is level.
BodyPoint along(BodyPoint from, double length, double angleFromDown) {
    return {from.x + length * std::sin(angleFromDown), from.y - length * std::cos(angleFromDown)};
}

}  // namespace

// Each value comes from one random sequence, so adding, removing or moving a draw changes
// everything drawn after it for the same seed.
PeopleScene::PeopleScene(const SceneSettings& settings) : settings_(settings) {
    SeededRandom random(settings.seed * 0x2545F4914F6CDD1Dull + 17);
    const double width = settings.width;
    const double height = settings.height;
    // Rounds up, so a single person is there from the start, and of three people two are.
    const std::uint32_t presentAtStart = (settings.people + 1) / 2;
    for (std::uint32_t i = 0; i < settings.people; ++i) {
        Person person;
        person.id = i + 1;
        person.depth = random.unit();
        person.heightShare = random.between(0.55, 0.75);
        person.speed = random.between(0.45, 0.8);
        person.stepRate = random.between(0.8, 1.1);
        person.gaitPhase = random.between(0.0, 2.0 * kPi);
        person.danceRate = random.between(1.2, 2.0);
        person.build = random.between(0.85, 1.2);
        person.longSleeves = random.chance(0.5);
        person.shirt = clothing(random, 0.45, 0.95);
        person.trousers = clothing(random, 0.2, 0.6);
        const double tone = random.between(0.35, 0.95);
        person.skin = plain({0.45 + 0.5 * tone, 0.3 + 0.45 * tone, 0.2 + 0.4 * tone});
        person.hair = plain(fromHsv(random.between(0.02, 0.12), random.between(0.3, 0.8), random.between(0.1, 0.5)));
        person.shoes = plain(fromHsv(random.unit(), 0.2, random.between(0.1, 0.3)));

        // Where and when the person comes in: half are there from the start, the others
        // walk in from a side during the first two thirds of the clip.
        const double bodyPixels = person.heightShare * height * (0.6 + 0.4 * person.depth);
        Segment segment;
        segment.direction = random.chance(0.5) ? 1 : -1;
        if (i < presentAtStart) {
            segment.start = 0.0;
            segment.startX = random.between(0.15, 0.85) * width;
        } else {
            segment.start = random.between(0.0, 0.66) * settings.seconds;
            segment.startX = segment.direction > 0 ? -0.3 * bodyPixels : width + 0.3 * bodyPixels;
        }
        // Walk, then turn round or dance, then walk again, until the clip is over.
        double x = segment.startX;
        double t = segment.start;
        Activity activity = Activity::Walk;
        const double pixelsPerSecond = person.speed * bodyPixels;
        // Runs a second past the clip so that its last frames still fall in a planned segment.
        // Each segment lasts at least 0.7 seconds, so the loop ends.
        while (t < settings.seconds + 1.0) {
            segment.activity = activity;
            segment.start = t;
            segment.startX = x;
            const double length = activity == Activity::Walk   ? random.between(1.0, 2.5)
                                  : activity == Activity::Turn ? kTurnSeconds
                                                               : random.between(1.2, 2.2);
            segment.end = t + length;
            person.timeline.push_back(segment);
            if (activity == Activity::Walk) {
                // The next segment starts where this walk stops. Turns and dances leave x alone,
                // because pose() keeps the person on the spot for them.
                x += segment.direction * pixelsPerSecond * length;
                activity = random.chance(0.45) ? Activity::Dance : Activity::Turn;
            } else {
                // Flipped after the turn was stored, so the turn carries the old heading, from
                // which pose() rotates to the new one. A dance leaves the heading, and the person
                // walks on the same way.
                if (activity == Activity::Turn) segment.direction = -segment.direction;
                activity = Activity::Walk;
            }
            t = segment.end;
        }
        people_.push_back(std::move(person));
    }
}

void PeopleScene::posesAt(double seconds, std::vector<PersonPose>& poses) const {
    poses.resize(people_.size());
    for (std::size_t i = 0; i < people_.size(); ++i) pose(people_[i], seconds, poses[i]);
    // Far people come first, to be painted over by nearer ones. A stable sort keeps people of
    // equal depth in the same order in each frame, so they do not swap places.
    std::stable_sort(poses.begin(), poses.end(), [](const PersonPose& a, const PersonPose& b) { return a.depth < b.depth; });
}

// Writes every field of the result that it or the canvas reads, since posesAt() reuses the
// caller's poses and sorting has shuffled them among people.
void PeopleScene::pose(const Person& person, double seconds, PersonPose& result) const {
    result.id = person.id;
    result.depth = person.depth;
    result.capsules.clear();
    const double height = settings_.height;
    result.scale = person.heightShare * height * (0.6 + 0.4 * person.depth);
    // The feet stand at 80% of the frame's height for depth 0 and at 97% for depth 1, so nearer
    // people are lower as well as larger.
    result.groundY = height * (0.8 + 0.17 * person.depth);
    if (person.timeline.empty() || seconds < person.timeline.front().start) {
        result.x = -10.0 * result.scale;  // not in yet: far off screen
        return;
    }
    const Segment* segment = &person.timeline.front();
    // Segments are stored in order of time, so the last one already begun wins. Past the end of
    // the timeline the final segment stays in force.
    for (const auto& candidate : person.timeline)
        if (candidate.start <= seconds) segment = &candidate;
    const double local = seconds - segment->start;
    const double pixelsPerSecond = person.speed * result.scale;

    // Heading as a yaw: 0.3 walking right (a three-quarter view), pi - 0.3 walking left,
    // pi/2 facing the camera.
    const double rightYaw = 0.3, leftYaw = kPi - 0.3;
    double yaw = segment->direction > 0 ? rightYaw : leftYaw;
    double walkAmount = 0.0, danceAmount = 0.0;
    result.x = segment->startX;
    switch (segment->activity) {
        case Activity::Walk:
            walkAmount = 1.0;
            result.x += segment->direction * pixelsPerSecond * local;
            break;
        case Activity::Turn: {
            const double share = std::clamp(local / kTurnSeconds, 0.0, 1.0);
            // Eases in and out. Halfway through the turn the yaw is pi/2, facing the camera, and
            // at the end it equals the heading of the walk that follows.
            const double eased = share * share * (3.0 - 2.0 * share);
            yaw = segment->direction > 0 ? rightYaw + (leftYaw - rightYaw) * eased : leftYaw + (rightYaw - leftYaw) * eased;
            walkAmount = 0.25;
            break;
        }
        case Activity::Dance: {
            // Fades the dance in over its first 0.3 seconds and out over its last 0.3, so the body
            // leaves and regains its walking heading smoothly. In a 1.5 second dance the ramp is
            // 0.5 at 0.15 and at 1.35 seconds.
            const double ramp = std::clamp(std::min(local, segment->end - seconds) / 0.3, 0.0, 1.0);
            yaw = yaw + (kPi / 2.0 - yaw) * ramp;
            danceAmount = ramp;
            break;
        }
    }
    const double side = std::cos(yaw);   // +1 profile facing right, -1 facing left
    const double front = std::sin(yaw);  // 1 facing the camera

    // Uses clip time, not time within the segment, so the step and beat cycles run on unbroken
    // when the activity changes.
    const double gait = 2.0 * kPi * person.stepRate * seconds + person.gaitPhase;
    const double beat = 2.0 * kPi * person.danceRate * seconds + person.gaitPhase;
    const double swing = 0.45 * walkAmount * std::sin(gait);
    const double bounce = 0.012 * walkAmount * std::fabs(std::cos(gait)) + 0.025 * danceAmount * std::fabs(std::sin(beat));
    const double sway = 0.035 * danceAmount * std::sin(beat * 0.5);
    const double build = person.build;

    // Heights are shares of the body: hips at 0.5, neck at 0.81, head centre at 0.905, and the top
    // of the hair near 0.985 when standing. The bounce lowers the hips, and everything above hangs
    // on them.
    const BodyPoint hips{sway, 0.5 - bounce};
    const BodyPoint neck{hips.x + 0.02 * side * walkAmount, hips.y + 0.31};
    const BodyPoint headCentre{neck.x + 0.015 * side, neck.y + 0.095};
    const double shoulderHalf = (0.03 + 0.085 * front) * build;
    const double hipHalf = (0.015 + 0.05 * front) * build;

    // A limb's angle on screen mixes a swing seen from the side with a spread seen from the front.
    auto angle = [&](double sideways, double frontal) { return sideways * side + frontal * front; };

    struct Limb {
        BodyPoint root, joint, end, tip;
    };
    auto leg = [&](double sign) {
        const double thigh = angle(sign * swing, sign * (0.06 + 0.12 * danceAmount));
        // The bend is never negative, and subtracting it times side sends the shin backwards
        // whichever way the person faces. Dividing by 0.025, the dance's largest bounce, makes the
        // knees bend most when the hips are lowest.
        const double knee = 0.55 * walkAmount * std::max(0.0, -std::sin(gait * sign + 1.2)) + 0.35 * danceAmount * bounce / 0.025;
        Limb limb;
        limb.root = {hips.x + sign * hipHalf, hips.y};
        limb.joint = along(limb.root, 0.245, thigh);
        limb.end = along(limb.joint, 0.23, thigh - knee * side);
        limb.tip = {limb.end.x + 0.07 * side, limb.end.y - 0.01};
        return limb;
    };
    auto arm = [&](double sign) {
        const double raise = danceAmount * (1.2 + 0.9 * std::sin(beat + sign * 1.3));
        // The minus sign swings each arm against the leg with the same sign. In a full dance the
        // raise runs from 0.3 to 2.1 radians, so the hands can rise above the shoulders.
        const double upper = angle(-sign * swing * 0.8, sign * (0.15 + raise));
        const double bend = angle(0.35 * walkAmount, sign * danceAmount * 0.9 * (0.5 + 0.5 * std::cos(beat)));
        Limb limb;
        limb.root = {neck.x + sign * shoulderHalf, neck.y - 0.035};
        limb.joint = along(limb.root, 0.16, upper);
        limb.end = along(limb.joint, 0.15, upper + bend);
        limb.tip = limb.end;
        return limb;
    };

    auto add = [&](BodyPoint a, BodyPoint b, double radius, const Look& look) {
        Capsule capsule;
        capsule.ax = result.x + a.x * result.scale;
        // Body heights count up from the feet and pixels count down from the top, hence the
        // subtraction.
        capsule.ay = result.groundY - a.y * result.scale;
        capsule.bx = result.x + b.x * result.scale;
        capsule.by = result.groundY - b.y * result.scale;
        // The floor keeps thin limbs from vanishing in small clips; at 0.6 pixels the canvas still
        // gives a coverage of 0.9 on the axis.
        capsule.radius = std::max(0.6, radius * result.scale);
        capsule.look = look;
        result.capsules.push_back(capsule);
    };
    // Takes the look by value, so the person's own colours stay as they are.
    auto darker = [](Look look) {
        look.colour = shaded(look.colour, 0.78);
        return look;
    };
    const Look& sleeve = person.longSleeves ? person.shirt : person.skin;
    auto drawLeg = [&](const Limb& limb, bool far) {
        add(limb.root, limb.joint, 0.05 * build, far ? darker(person.trousers) : person.trousers);
        add(limb.joint, limb.end, 0.04 * build, far ? darker(person.trousers) : person.trousers);
        add(limb.end, limb.tip, 0.026, far ? darker(person.shoes) : person.shoes);
    };
    auto drawArm = [&](const Limb& limb, bool far) {
        add(limb.root, limb.joint, 0.036 * build, far ? darker(person.shirt) : person.shirt);
        add(limb.joint, limb.end, 0.03 * build, far ? darker(sleeve) : sleeve);
        // Both ends are the same point, which the canvas draws as a disc for the hand.
        add(limb.end, limb.end, 0.032, far ? darker(person.skin) : person.skin);
    };

    // The limbs on the side turned away are drawn first and a little darker.
    const double nearSign = side >= 0.0 ? -1.0 : 1.0;
    drawLeg(leg(-nearSign), true);
    drawArm(arm(-nearSign), true);
    add({hips.x - hipHalf, hips.y}, {hips.x + hipHalf, hips.y}, 0.065 * build, person.trousers);
    add({hips.x, hips.y + 0.04}, {neck.x, neck.y - 0.05}, (0.055 + 0.035 * front) * build, person.shirt);
    add({neck.x - shoulderHalf * 0.8, neck.y - 0.04}, {neck.x + shoulderHalf * 0.8, neck.y - 0.04}, 0.045 * build,
        person.shirt);
    add({neck.x, neck.y - 0.02}, {neck.x + 0.005 * side, neck.y + 0.03}, 0.028, person.skin);
    add(headCentre, headCentre, 0.068, person.skin);
    // Painted after the head, but smaller and shifted up and against the heading, so the face
    // stays clear on the side the person looks to.
    add({headCentre.x - 0.018 * side, headCentre.y + 0.022}, {headCentre.x - 0.03 * side, headCentre.y + 0.005}, 0.058,
        person.hair);
    drawLeg(leg(nearSign), false);
    drawArm(arm(nearSign), false);
}

}  // namespace ffglhost::synth
