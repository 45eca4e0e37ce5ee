#include "headless/media/synth/PeopleScene.h"

#include "headless/media/synth/SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnSeconds = 0.7;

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
    look.pattern = Pattern(random.below(4));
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

BodyPoint along(BodyPoint from, double length, double angleFromDown) {
    return {from.x + length * std::sin(angleFromDown), from.y - length * std::cos(angleFromDown)};
}

// How the body is held at one moment, in body heights from the feet.
struct Stance {
    double side = 0.0;   // +1 profile facing right, -1 facing left
    double front = 0.0;  // 1 facing the camera
    double walkAmount = 0.0;
    double danceAmount = 0.0;
    double gait = 0.0;  // phase of the steps
    double beat = 0.0;  // phase of the dance
    double swing = 0.0;
    double bounce = 0.0;
    double build = 1.0;
    BodyPoint hips, neck, headCentre;
    double shoulderHalf = 0.0;
    double hipHalf = 0.0;

    // A limb's angle on screen mixes a swing seen from the side with a spread seen from the front.
    double angle(double sideways, double frontal) const { return sideways * side + frontal * front; }
};

// The joints follow from the heading, how much the person walks and dances, where their steps
// and the dance are in their cycles, and their build.
Stance stanceFor(double yaw, double walkAmount, double danceAmount, double gait, double beat, double build) {
    Stance body;
    body.side = std::cos(yaw);
    body.front = std::sin(yaw);
    body.walkAmount = walkAmount;
    body.danceAmount = danceAmount;
    body.gait = gait;
    body.beat = beat;
    body.swing = 0.45 * walkAmount * std::sin(gait);
    body.bounce = 0.012 * walkAmount * std::fabs(std::cos(gait)) + 0.025 * danceAmount * std::fabs(std::sin(beat));
    body.build = build;
    const double sway = 0.035 * danceAmount * std::sin(beat * 0.5);
    body.hips = {sway, 0.5 - body.bounce};
    body.neck = {body.hips.x + 0.02 * body.side * walkAmount, body.hips.y + 0.31};
    body.headCentre = {body.neck.x + 0.015 * body.side, body.neck.y + 0.095};
    body.shoulderHalf = (0.03 + 0.085 * body.front) * build;
    body.hipHalf = (0.015 + 0.05 * body.front) * build;
    return body;
}

// A leg from hip through knee to ankle and toe, or an arm from shoulder through elbow to hand.
struct Limb {
    BodyPoint root, joint, end, tip;
};

// The leg on one side of the hips (sign -1 or +1).
Limb leg(const Stance& body, double sign) {
    const double thigh = body.angle(sign * body.swing, sign * (0.06 + 0.12 * body.danceAmount));
    const double knee = 0.55 * body.walkAmount * std::max(0.0, -std::sin(body.gait * sign + 1.2)) +
                        0.35 * body.danceAmount * body.bounce / 0.025;
    Limb limb;
    limb.root = {body.hips.x + sign * body.hipHalf, body.hips.y};
    limb.joint = along(limb.root, 0.245, thigh);
    limb.end = along(limb.joint, 0.23, thigh - knee * body.side);
    limb.tip = {limb.end.x + 0.07 * body.side, limb.end.y - 0.01};
    return limb;
}

// The arm on one side of the shoulders (sign -1 or +1); dancing raises it to the beat.
Limb arm(const Stance& body, double sign) {
    const double raise = body.danceAmount * (1.2 + 0.9 * std::sin(body.beat + sign * 1.3));
    const double upper = body.angle(-sign * body.swing * 0.8, sign * (0.15 + raise));
    const double bend =
        body.angle(0.35 * body.walkAmount, sign * body.danceAmount * 0.9 * (0.5 + 0.5 * std::cos(body.beat)));
    Limb limb;
    limb.root = {body.neck.x + sign * body.shoulderHalf, body.neck.y - 0.035};
    limb.joint = along(limb.root, 0.16, upper);
    limb.end = along(limb.joint, 0.15, upper + bend);
    limb.tip = limb.end;
    return limb;
}

// What the person wears, and their skin and hair.
struct Outfit {
    const Look& shirt;
    const Look& sleeve;  // the shirt, or skin for short sleeves
    const Look& trousers;
    const Look& skin;
    const Look& hair;
    const Look& shoes;
};

// Adds a capsule between two points of the body, placed and scaled on screen.
void addCapsule(PersonPose& pose, BodyPoint a, BodyPoint b, double radius, const Look& look) {
    Capsule capsule;
    capsule.ax = pose.x + a.x * pose.scale;
    capsule.ay = pose.groundY - a.y * pose.scale;
    capsule.bx = pose.x + b.x * pose.scale;
    capsule.by = pose.groundY - b.y * pose.scale;
    capsule.radius = std::max(0.6, radius * pose.scale);
    capsule.look = look;
    pose.capsules.push_back(capsule);
}

Look darker(Look look) {
    look.colour = shaded(look.colour, 0.78);
    return look;
}

void drawLeg(PersonPose& pose, const Stance& body, const Limb& limb, bool far, const Outfit& outfit) {
    addCapsule(pose, limb.root, limb.joint, 0.05 * body.build, far ? darker(outfit.trousers) : outfit.trousers);
    addCapsule(pose, limb.joint, limb.end, 0.04 * body.build, far ? darker(outfit.trousers) : outfit.trousers);
    addCapsule(pose, limb.end, limb.tip, 0.026, far ? darker(outfit.shoes) : outfit.shoes);
}

void drawArm(PersonPose& pose, const Stance& body, const Limb& limb, bool far, const Outfit& outfit) {
    addCapsule(pose, limb.root, limb.joint, 0.036 * body.build, far ? darker(outfit.shirt) : outfit.shirt);
    addCapsule(pose, limb.joint, limb.end, 0.03 * body.build, far ? darker(outfit.sleeve) : outfit.sleeve);
    addCapsule(pose, limb.end, limb.end, 0.032, far ? darker(outfit.skin) : outfit.skin);
}

// Hips, trunk and shoulders.
void drawTorso(PersonPose& pose, const Stance& body, const Outfit& outfit) {
    const BodyPoint hips = body.hips, neck = body.neck;
    const double build = body.build;
    const double shoulderHalf = body.shoulderHalf * 0.8;
    addCapsule(pose, {hips.x - body.hipHalf, hips.y}, {hips.x + body.hipHalf, hips.y}, 0.065 * build, outfit.trousers);
    addCapsule(pose, {hips.x, hips.y + 0.04}, {neck.x, neck.y - 0.05}, (0.055 + 0.035 * body.front) * build,
               outfit.shirt);
    addCapsule(pose, {neck.x - shoulderHalf, neck.y - 0.04}, {neck.x + shoulderHalf, neck.y - 0.04}, 0.045 * build,
               outfit.shirt);
}

// Neck, head and the hair at the back of it.
void drawHead(PersonPose& pose, const Stance& body, const Outfit& outfit) {
    const BodyPoint neck = body.neck, headCentre = body.headCentre;
    const double side = body.side;
    addCapsule(pose, {neck.x, neck.y - 0.02}, {neck.x + 0.005 * side, neck.y + 0.03}, 0.028, outfit.skin);
    addCapsule(pose, headCentre, headCentre, 0.068, outfit.skin);
    addCapsule(pose, {headCentre.x - 0.018 * side, headCentre.y + 0.022},
               {headCentre.x - 0.03 * side, headCentre.y + 0.005}, 0.058, outfit.hair);
}

// The whole figure, back to front. The limbs on the side turned away are drawn first and a
// little darker.
void drawFigure(PersonPose& pose, const Stance& body, const Outfit& outfit) {
    const double nearSign = body.side >= 0.0 ? -1.0 : 1.0;
    drawLeg(pose, body, leg(body, -nearSign), true, outfit);
    drawArm(pose, body, arm(body, -nearSign), true, outfit);
    drawTorso(pose, body, outfit);
    drawHead(pose, body, outfit);
    drawLeg(pose, body, leg(body, nearSign), false, outfit);
    drawArm(pose, body, arm(body, nearSign), false, outfit);
}

}  // namespace

PeopleScene::PeopleScene(const SceneSettings& settings) : settings_(settings) {
    SeededRandom random(settings.seed * 0x2545F4914F6CDD1Dull + 17);
    const double height = settings.height;
    const std::uint32_t presentAtStart = (settings.people + 1) / 2;
    for (std::uint32_t i = 0; i < settings.people; ++i) {
        Person person = randomPerson(random, i + 1);
        const double bodyPixels = person.heightShare * height * (0.6 + 0.4 * person.depth);
        const Segment arrival = entrance(random, i < presentAtStart, bodyPixels);
        person.timeline = timelineFrom(random, arrival, person.speed * bodyPixels);
        people_.push_back(std::move(person));
    }
}

// Build, gait, clothes and colouring.
PeopleScene::Person PeopleScene::randomPerson(SeededRandom& random, std::uint32_t id) {
    Person person;
    person.id = id;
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
    return person;
}

// Where and when the person comes in: half are there from the start, the others
// walk in from a side during the first two thirds of the clip.
PeopleScene::Segment PeopleScene::entrance(SeededRandom& random, bool presentAtStart, double bodyPixels) const {
    const double width = settings_.width;
    Segment segment;
    segment.direction = random.chance(0.5) ? 1 : -1;
    if (presentAtStart) {
        segment.start = 0.0;
        segment.startX = random.between(0.15, 0.85) * width;
    } else {
        segment.start = random.between(0.0, 0.66) * settings_.seconds;
        segment.startX = segment.direction > 0 ? -0.3 * bodyPixels : width + 0.3 * bodyPixels;
    }
    return segment;
}

// Walk, then turn round or dance, then walk again, until the clip is over; each segment
// starts where and when the one before it ends.
std::vector<PeopleScene::Segment> PeopleScene::timelineFrom(SeededRandom& random, Segment segment,
                                                            double pixelsPerSecond) const {
    std::vector<Segment> segments;
    double x = segment.startX;
    double t = segment.start;
    Activity activity = Activity::Walk;
    while (t < settings_.seconds + 1.0) {
        segment.activity = activity;
        segment.start = t;
        segment.startX = x;
        const double length = activity == Activity::Walk   ? random.between(1.0, 2.5)
                              : activity == Activity::Turn ? kTurnSeconds
                                                           : random.between(1.2, 2.2);
        segment.end = t + length;
        segments.push_back(segment);
        if (activity == Activity::Walk) {
            x += segment.direction * pixelsPerSecond * length;
            activity = random.chance(0.45) ? Activity::Dance : Activity::Turn;
        } else {
            if (activity == Activity::Turn) segment.direction = -segment.direction;
            activity = Activity::Walk;
        }
        t = segment.end;
    }
    return segments;
}

void PeopleScene::posesAt(double seconds, std::vector<PersonPose>& poses) const {
    poses.resize(people_.size());
    for (std::size_t i = 0; i < people_.size(); ++i) pose(people_[i], seconds, poses[i]);
    std::stable_sort(poses.begin(), poses.end(), [](const PersonPose& a, const PersonPose& b) { return a.depth < b.depth; });
}

// The segment of the timeline under way at `seconds`, and where it has taken the person.
PeopleScene::Motion PeopleScene::motionAt(const Person& person, double seconds, double pixelsPerSecond) {
    const Segment* segment = &person.timeline.front();
    for (const auto& candidate : person.timeline)
        if (candidate.start <= seconds) segment = &candidate;
    const double local = seconds - segment->start;

    // Heading as a yaw: 0.3 walking right (a three-quarter view), pi - 0.3 walking left,
    // pi/2 facing the camera.
    const double rightYaw = 0.3, leftYaw = kPi - 0.3;
    Motion motion;
    motion.yaw = segment->direction > 0 ? rightYaw : leftYaw;
    motion.x = segment->startX;
    switch (segment->activity) {
        case Activity::Walk:
            motion.walkAmount = 1.0;
            motion.x += segment->direction * pixelsPerSecond * local;
            break;
        case Activity::Turn: {
            const double share = std::clamp(local / kTurnSeconds, 0.0, 1.0);
            const double eased = share * share * (3.0 - 2.0 * share);
            motion.yaw = segment->direction > 0 ? rightYaw + (leftYaw - rightYaw) * eased
                                                : leftYaw + (rightYaw - leftYaw) * eased;
            motion.walkAmount = 0.25;
            break;
        }
        case Activity::Dance: {
            const double ramp = std::clamp(std::min(local, segment->end - seconds) / 0.3, 0.0, 1.0);
            motion.yaw = motion.yaw + (kPi / 2.0 - motion.yaw) * ramp;
            motion.danceAmount = ramp;
            break;
        }
    }
    return motion;
}

void PeopleScene::pose(const Person& person, double seconds, PersonPose& result) const {
    result.id = person.id;
    result.depth = person.depth;
    result.capsules.clear();
    const double height = settings_.height;
    result.scale = person.heightShare * height * (0.6 + 0.4 * person.depth);
    result.groundY = height * (0.8 + 0.17 * person.depth);
    if (person.timeline.empty() || seconds < person.timeline.front().start) {
        result.x = -10.0 * result.scale;  // not in yet: far off screen
        return;
    }
    const Motion motion = motionAt(person, seconds, person.speed * result.scale);
    result.x = motion.x;
    const double gait = 2.0 * kPi * person.stepRate * seconds + person.gaitPhase;
    const double beat = 2.0 * kPi * person.danceRate * seconds + person.gaitPhase;
    const Stance body = stanceFor(motion.yaw, motion.walkAmount, motion.danceAmount, gait, beat, person.build);
    const Look& sleeve = person.longSleeves ? person.shirt : person.skin;
    const Outfit outfit{person.shirt, sleeve, person.trousers, person.skin, person.hair, person.shoes};
    drawFigure(result, body, outfit);
}

}  // namespace ffglhost::synth
