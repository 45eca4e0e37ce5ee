// How pieces are born, fly, collide and die, on crafted fields: a table of materials and
// settings, each checked on the state read back after real debris stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DebrisHarness.h"

namespace debristest {
namespace {

// A field every candidate place passes: on the body's soft edge (large blur 0.5), the body
// moving fast to the right.
const Rgba kSoftEdge = {0, 0, 0.5f, 0.5f};
// The first two components are the body's velocity; 0.4 lies well above the 0.15 below which a
// body sheds nothing but drips.
const Rgba kFastBody = {0.4f, 0, 0, 0};
const Rgba kStill = {0, 0, 0, 0};
const Rgba kOpaqueGrey = {0.5f, 0.5f, 0.5f, 1};
const Rgba kClear = {0, 0, 0, 0};
// The first component is the motion trail that shedding compares with 0.3; at 1 it never holds
// back a birth in tests that look at something else.
const Rgba kMotionEverywhere = {1, 1, 0.5f, 1};

// The helpers overwrite the pieces but leave the fields and the picture alone, so a test sets
// those first and can then call a helper many times on the same scene.
class DebrisSimulation : public DebrisHarness {
protected:
    // Share of free slots born per stage, over `stages` stages from an empty state.
    double BirthRate(const Run& run, int stages) {
        int born = 0;
        for (int s = 0; s < stages; ++s) {
            // Emptying the slots before each stage makes every slot free every time. Without it
            // the pieces already living would take up slots and pull the measured rate below the
            // probability.
            SetPieces({});
            RunStage(run);
            born += static_cast<int>(Newborn(ReadPieces()).size());
        }
        // The cast comes before the division, since dividing the integers would turn any rate
        // below 1 into 0.
        return static_cast<double>(born) / (stages * vyrfx::kDebrisPieceCount);
    }

    // Newborn pieces over `stages` stages from an empty state.
    std::vector<Piece> Births(const Run& run, int stages) {
        std::vector<Piece> all;
        // The result is empty when nothing was born, so callers check for that before they loop
        // over it or divide by its size.
        for (int s = 0; s < stages; ++s) {
            SetPieces({});
            RunStage(run);
            for (const Piece& piece : Newborn(ReadPieces())) all.push_back(piece);
        }
        return all;
    }

    // One live piece, run for one stage, read back.
    Piece Step(const Piece& piece, const Run& run) {
        // The piece goes into slot 0 and is read back from there. Callers set amount to 0, so that
        // no birth can refill the slot if the piece dies in the stage.
        SetPieces({piece});
        RunStage(run);
        return ReadPieces()[0];
    }
};

Piece LivePiece(float x, float y, float vx, float vy, float grav) {
    Piece piece;
    piece.x = x;
    piece.y = y;
    piece.vx = vx;
    piece.vy = vy;
    // Life runs down from 1 at birth; at 0.8 a piece is old enough to collide and has enough left
    // to outlast a stage.
    piece.life = 0.8f;
    piece.grav = grav;
    piece.size = 0.02f;
    piece.lifeScale = 1.0f;
    return piece;
}

// ---------------------------------------------------------------- birth

struct BirthRateCase {
    const char* what;
    int material;
    float amount;
    double rate;
};

TEST_F(DebrisSimulation, BirthProbabilityPerFreeSlot) {
    SetFields(Constant(kSoftEdge), Constant(kFastBody), Constant(kMotionEverywhere));
    SetPicture(Constant(kOpaqueGrey));
    // The rate is min(0.6 x amount x mSpawn, 0.95). Water's mSpawn of 2.2 gives 0.66 at amount
    // 0.5, but 1.32 at amount 1, which is held at 0.95.
    const BirthRateCase cases[] = {
        {"Water at Debris 1.0: min(0.6 x 2.2, 0.95)", kWater, 1.0f, 0.95},
        {"Sand Dust at Debris 1.0 is held at 0.95 too", kSandDust, 1.0f, 0.95},
        {"Fragment at Debris 1.0", kFragment, 1.0f, 0.6},
        {"Water at Debris 0.5", kWater, 0.5f, 0.66},
        {"Debris 0 gives no births", kSolid, 0.0f, 0.0},
    };
    for (const BirthRateCase& c : cases) {
        Run run;
        run.material = c.material;
        run.amount = c.amount;
        // Births are random, so the rate is averaged over 16 stages. The tolerance stays below the
        // 0.06 between Fragment's 0.6 and Water's 0.66, so the two cannot be taken for each other.
        EXPECT_NEAR(BirthRate(run, 16), c.rate, 0.05) << c.what;
    }
}

struct GateCase {
    const char* what;
    bool useMotion;
    Rgba motion;
    Rgba physics;
    Rgba picture;
    bool births;
};

TEST_F(DebrisSimulation, WhereNothingBreaksOff) {
    // The first row opens every gate, and each row without births closes one: the motion trail,
    // the visible picture or the speed of the body. The last two leave the motion field out of
    // use, so that it cannot be what stops the births.
    const GateCase cases[] = {
        {"a moving body with the motion field in use sheds", true, kMotionEverywhere, kFastBody, kOpaqueGrey, true},
        {"a performer standing still (motion field 0) sheds nothing", true, {0, 0, 0.5f, 1}, kFastBody, kOpaqueGrey, false},
        {"a motion trail below 0.3 is still", true, {0.29f, 0, 0.5f, 1}, kFastBody, kOpaqueGrey, false},
        {"without the motion field its values do not matter", false, {0, 0, 0.5f, 1}, kFastBody, kOpaqueGrey, true},
        {"nothing visible to break off", false, kMotionEverywhere, kFastBody, {0, 0, 0, 0.5f}, false},
        {"a body slower than 0.15 sheds nothing that does not drip", false, kMotionEverywhere, {0.05f, 0, 0, 0}, kOpaqueGrey, false},
    };
    for (const GateCase& c : cases) {
        SetFields(Constant(kSoftEdge), Constant(c.physics), Constant(c.motion));
        SetPicture(Constant(c.picture));
        // These three do not drip, which the slow-body row needs: dripping is a second way to be
        // born that works at low speed.
        for (int material : {kFragment, kSparks, kDigital}) {
            Run run;
            run.material = material;
            run.useMotion = c.useMotion;
            // Where births are expected, a loose lower bound is enough, as the exact rates have
            // their own test. Behind a closed gate the rate must be exactly 0, so a single birth
            // in the four stages fails.
            const double rate = BirthRate(run, 4);
            if (c.births)
                EXPECT_GT(rate, 0.3) << c.what << ", material " << material;
            else
                EXPECT_EQ(rate, 0.0) << c.what << ", material " << material;
        }
    }
}

TEST_F(DebrisSimulation, OnlyTheSoftEdgeOfTheBodySheds) {
    SetPicture(Constant(kOpaqueGrey));
    Run run;
    run.material = kSolid;
    // Large blur 0.1 (outside) or 0.9 (deep inside): edge = 0.2 < 0.35.
    for (float blur : {0.1f, 0.9f}) {
        // Only the large blur is unfavourable here; the body is fast, the motion trail is full and
        // the picture opaque, so a rate of 0 can only come from the edge.
        SetFields(Constant({0, 0, blur, 0}), Constant(kFastBody), Constant(kMotionEverywhere));
        EXPECT_EQ(BirthRate(run, 4), 0.0) << "large blur " << blur;
    }
}

struct DripCase {
    const char* what;
    int material;
    float gradientSign;  // +1: the body lies above (outward normal down), -1: below
    double dripRate;     // min(0.6 x mSpawn, 0.95) x 0.25 per free slot, 0 for none
};

TEST_F(DebrisSimulation, SlowBodyDripsFromItsUndersideOnly) {
    SetPicture(Constant(kOpaqueGrey));
    // Water's expected rate is 0.2375 and Viscous's 0.15. They lie 0.0875 apart, more than the
    // tolerance of 0.07 used below.
    const DripCase cases[] = {
        {"Water drips from the underside", kWater, 1.0f, 0.95 * 0.25},
        {"Viscous drips from the underside", kViscous, 1.0f, 0.6 * 0.25},
        {"Sparks need a fast body and do not drip", kSparks, 1.0f, 0.0},
        {"Solid does not drip", kSolid, 1.0f, 0.0},
        {"Water does not drip from the top", kWater, -1.0f, 0.0},
    };
    for (const DripCase& c : cases) {
        // The large blur rises into the body: 0.5 at mid height, within 0.2..0.8 everywhere.
        const float sign = c.gradientSign;
        // The body moves at 0.05, too slow for ordinary shedding, so any piece born here is a
        // drip. With sign +1 the blur grows with v, which puts the body above and its outward
        // normal downward.
        SetFields([sign](float, float v) { return Rgba{0, 0, 0.5f + sign * (v - 0.5f) * 0.6f, 0}; },
                  Constant({0.05f, 0, 0, 0}), Constant(kMotionEverywhere));
        Run run;
        run.material = c.material;
        const int stages = 8;
        const std::vector<Piece> born = Births(run, stages);
        if (c.dripRate == 0.0) {
            EXPECT_TRUE(born.empty()) << c.what;
            continue;
        }
        // A quarter of the slots that may be born drip.
        EXPECT_NEAR(static_cast<double>(born.size()) / (stages * vyrfx::kDebrisPieceCount), c.dripRate, 0.07)
            << c.what;
        // A drop takes nothing from the body: its vx is 0 although the body moves to the right at
        // 0.05, and its one launch speed is 0.05 downward. Its life is still exactly 1, because
        // the stage of birth does not age it.
        for (const Piece& drop : born) {
            EXPECT_EQ(drop.vx, 0.0f) << c.what;
            EXPECT_FLOAT_EQ(drop.vy, -0.05f) << c.what;
            EXPECT_EQ(drop.vz, 0.0f) << c.what;
            EXPECT_EQ(drop.life, 1.0f) << c.what;
        }
    }
}

TEST_F(DebrisSimulation, NewbornGravityFollowsTheMaterial) {
    SetFields(Constant(kSoftEdge), Constant(kFastBody), Constant(kMotionEverywhere));
    SetPicture(Constant(kOpaqueGrey));
    // For a negative mG the factor 1.2 gives the lower end: -0.9 x 1.2 = -1.08. Fragment's 0.03 is
    // small enough to fall under Light's rule, so it gets Light's range.
    const struct {
        const char* what;
        int material;
        float low, high;
    } cases[] = {
        {"Light: a small random gravity", kLight, 0.02f, 0.14f},
        {"Fragment (mG 0.03) floats like Light", kFragment, 0.02f, 0.14f},
        {"Gas Fire rises: -0.9 x (0.8 .. 1.2)", kGasFire, -1.08f, -0.72f},
        {"Solid: 4.9 x (0.8 .. 1.2)", kSolid, 3.92f, 5.88f},
    };
    for (const auto& c : cases) {
        Run run;
        run.material = c.material;
        const std::vector<Piece> born = Births(run, 3);
        // Without this an empty list would pass the loop below with nothing checked.
        ASSERT_FALSE(born.empty()) << c.what;
        for (const Piece& piece : born) {
            EXPECT_GE(piece.grav, c.low - 1e-5f) << c.what;
            EXPECT_LE(piece.grav, c.high + 1e-5f) << c.what;
            // The remaining values do not depend on the material, so all cases share their ranges.
            // A newborn's life scale stays well above 0.1, the point at or below which flight
            // would count it as 1.
            EXPECT_GE(piece.lifeScale, 0.6f - 1e-5f) << c.what;
            EXPECT_LE(piece.lifeScale, 1.4f + 1e-5f) << c.what;
            EXPECT_GE(piece.phase, 0.0f) << c.what;
            EXPECT_LT(piece.phase, 97.0f) << c.what;
            EXPECT_EQ(piece.z, 0.0f) << c.what;
        }
    }
}

TEST_F(DebrisSimulation, InertiaZeroLaunchesOnlyTheRandomPart) {
    // Outward normal to the left, the body moving right fast.
    SetFields([](float u, float) { return Rgba{0, 0, 0.5f + (u - 0.5f) * 0.6f, 0}; }, Constant({1, 0, 0, 0}),
              Constant(kMotionEverywhere));
    SetPicture(Constant(kOpaqueGrey));
    Run run;
    run.material = kSolid;
    run.inertia = 0.0f;
    const std::vector<Piece> still = Births(run, 3);
    ASSERT_FALSE(still.empty());
    // (hh.xy - 0.5) x (0.14 / a, 0.14) x (0.5 + strong) / sqrt(massK), massK >= 0.4, strong <= 1.
    const float bound = 0.5f * 0.14f * 1.5f / std::sqrt(0.4f) + 1e-5f;
    for (const Piece& piece : still) {
        // Positions run from 0 to 1 across the width as well as the height, so a given launch
        // speed makes a horizontal velocity smaller by the aspect ratio.
        EXPECT_LE(std::abs(piece.vx), bound / Aspect());
        EXPECT_LE(std::abs(piece.vy), bound);
        EXPECT_EQ(piece.vz, 0.0f) << "no piece flies in depth";
    }

    run.inertia = 1.0f;
    const std::vector<Piece> flung = Births(run, 3);
    ASSERT_FALSE(flung.empty());
    // Single pieces scatter, so the mean is tested. Its limit of 1.0 is far above the bound on the
    // random part, which therefore cannot reach it alone. For depth one piece is enough.
    double meanVx = 0.0;
    bool anyDepth = false;
    for (const Piece& piece : flung) {
        meanVx += piece.vx;
        anyDepth = anyDepth || piece.vz != 0.0f;
    }
    EXPECT_GT(meanVx / flung.size(), 1.0) << "pieces take the body's velocity (1.6 x 1.2)";
    EXPECT_TRUE(anyDepth);
}

// ---------------------------------------------------------------- flight

struct FloorCase {
    const char* what;
    int material;
    float ground;
    float collide;
    float grav;
    bool floor;
};

TEST_F(DebrisSimulation, Floor) {
    // A floor takes Ground above 0.5, Collide above 0, a material that collides and gravity above
    // 0.05. Ground acts as a switch: 0.6 already gives the whole floor and 0.5 none.
    const FloorCase cases[] = {
        {"Solid, Ground 1", kSolid, 1.0f, 1.0f, 4.9f, true},
        {"Ground 0.6: fully present", kSolid, 0.6f, 1.0f, 4.9f, true},
        {"Ground 0.5: no floor", kSolid, 0.5f, 1.0f, 4.9f, false},
        {"Collide 0: no floor", kSolid, 1.0f, 0.0f, 4.9f, false},
        {"Light has no collision, so no floor", kLight, 1.0f, 1.0f, 0.1f, false},
        {"Gas Fire's negative gravity never touches the floor", kGasFire, 1.0f, 1.0f, -0.9f, false},
        {"a piece of gravity 0.05 or less floats through", kFragment, 1.0f, 1.0f, 0.05f, false},
    };
    for (const FloorCase& c : cases) {
        Run run;
        run.material = c.material;
        run.ground = c.ground;
        run.collide = c.collide;
        run.amount = 0.0f;
        // The piece starts at 0.02, below its resting height of 0.03 + 0.01 = 0.04, and moves
        // down. A floor lifts it to that height within the stage; without one it sinks further,
        // even with Gas Fire's upward pull.
        const Piece after = Step(LivePiece(0.5f, 0.02f, 0.0f, -0.3f, c.grav), run);
        if (c.floor) {
            EXPECT_FLOAT_EQ(after.y, 0.03f + 0.02f * 0.5f) << c.what;
            EXPECT_GE(after.vy, 0.0f) << c.what;
        } else {
            EXPECT_LT(after.y, 0.02f) << c.what;
        }
    }
}

TEST_F(DebrisSimulation, BodyCollisionAndLightPassingThrough) {
    // The body fills the left half; its large blur rises inward (to the left).
    SetFields([](float u, float) {
        const float inside = u < 0.5f ? 1.0f : 0.0f;
        // At the piece's place, u = 0.4, the blur is 0.5 + 0.1 x 2 = 0.7, and it falls towards the
        // right, so that is the way out. It reaches 1 at u = 0.25 and 0 at u = 0.75.
        return Rgba{inside, inside, std::clamp(0.5f + (0.5f - u) * 2.0f, 0.0f, 1.0f), 0};
    }, Constant(kStill), Constant(kMotionEverywhere));
    const struct {
        const char* what;
        int material;
        float collide;
        bool bounces;
    } cases[] = {
        {"Solid bounces off the body", kSolid, 1.0f, true},
        {"Collide 0 passes through", kSolid, 0.0f, false},
        {"Light passes through whatever Collide says", kLight, 1.0f, false},
    };
    for (const auto& c : cases) {
        Run run;
        run.material = c.material;
        run.collide = c.collide;
        run.amount = 0.0f;
        // The piece flies left, deeper into the body. A bounce turns vx positive and moves the
        // piece right of 0.4; a piece that passes through keeps most of its speed of 0.5, with
        // some slowing allowed.
        const Piece after = Step(LivePiece(0.4f, 0.5f, -0.5f, 0.0f, 0.1f), run);
        if (c.bounces) {
            EXPECT_GT(after.vx, 0.0f) << c.what;
            EXPECT_GT(after.x, 0.4f) << c.what << ": pushed out";
        } else {
            EXPECT_LT(after.vx, -0.4f) << c.what;
            EXPECT_LT(after.x, 0.4f) << c.what;
        }
    }
    // A piece younger than 0.08 s does not collide yet.
    Piece young = LivePiece(0.4f, 0.5f, -0.5f, 0.0f, 0.1f);
    // Life falls by dt / (mLife x life scale), so 0.99 stands for an age of one hundredth of the
    // lifetime. Pieces are born at the body's edge, and without this delay they could hit the body
    // that has just shed them.
    young.life = 0.99f;
    Run run;
    run.material = kSolid;
    run.amount = 0.0f;
    EXPECT_LT(Step(young, run).vx, 0.0f);
}

TEST_F(DebrisSimulation, GasFireRises) {
    Run run;
    run.material = kGasFire;
    run.amount = 0.0f;
    SetPieces({LivePiece(0.5f, 0.5f, 0.0f, 0.0f, -0.9f)});
    // Each stage continues from the state the last one left. Step would not do here, as it sets
    // the piece anew on every call.
    for (int s = 0; s < 30; ++s) RunStage(run);
    EXPECT_GT(ReadPieces()[0].y, 0.55f);
}

TEST_F(DebrisSimulation, SideWallsAndTheAreaOfLife) {
    Run run;
    run.material = kSolid;
    run.amount = 0.0f;

    run.collide = 1.0f;
    // At speed 1 the piece crosses x = 0 within the stage. The wall sets it back to exactly 0,
    // hence the comparison without tolerance, and reverses vx.
    const Piece bounced = Step(LivePiece(0.01f, 0.5f, -1.0f, 0.0f, 0.0f), run);
    EXPECT_EQ(bounced.x, 0.0f);
    EXPECT_GT(bounced.vx, 0.0f);

    run.collide = 0.0f;
    const Piece left = Step(LivePiece(0.01f, 0.5f, -1.0f, 0.0f, 0.0f), run);
    EXPECT_LT(left.x, 0.0f) << "Collide 0: no side walls";
    EXPECT_GT(left.life, 0.0f);

    // Each pair lies 0.01 to either side of one border: x from -0.2 to 1.2, y from -0.2 to 1.35,
    // with more room at the top.
    const struct {
        float x, y;
        bool lives;
    } places[] = {
        {-0.19f, 0.5f, true}, {-0.21f, 0.5f, false}, {1.19f, 0.5f, true},  {1.21f, 0.5f, false},
        {0.5f, -0.19f, true}, {0.5f, -0.21f, false}, {0.5f, 1.34f, true}, {0.5f, 1.36f, false},
    };
    std::vector<Piece> pieces;
    // The pieces have no velocity and no gravity, so they are judged where they were put. Collide
    // is still 0 from the step above; otherwise the side walls could bring the outer ones back in.
    for (const auto& place : places) pieces.push_back(LivePiece(place.x, place.y, 0.0f, 0.0f, 0.0f));
    SetPieces(pieces);
    RunStage(run);
    const std::vector<Piece> after = ReadPieces();
    for (std::size_t i = 0; i < std::size(places); ++i)
        EXPECT_EQ(after[i].life > 0.0f, places[i].lives) << "piece at " << places[i].x << ", " << places[i].y;
}

TEST_F(DebrisSimulation, LifeRunsOutInItsOwnTime) {
    Run run;
    run.material = kDigital;  // mLife 1.2
    run.amount = 0.0f;
    run.dt = 1.0f / 15.0f;
    Piece piece = LivePiece(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
    piece.lifeScale = 0.5f;
    const Piece after = Step(piece, run);
    // A step of 0.0667 s against a lifetime of 1.2 x 0.5 = 0.6 s costs 0.111, which leaves 0.689.
    EXPECT_NEAR(after.life, 0.8f - (1.0f / 15.0f) / (1.2f * 0.5f), 1e-5f);
    // A life scale of 0.1 or less counts as 1.
    piece.lifeScale = 0.05f;
    // Taken as it stands, 0.05 would cost 0.0667 / 0.06 = 1.11 and end the life at once; counted
    // as 1 it costs 0.0556 and leaves 0.744.
    EXPECT_NEAR(Step(piece, run).life, 0.8f - (1.0f / 15.0f) / 1.2f, 1e-5f);
    // Life never goes below 0.
    piece.life = 0.01f;
    // The loss of 0.0556 is more than the 0.01 left, so the result is held at exactly 0.
    EXPECT_EQ(Step(piece, run).life, 0.0f);
}

// ---------------------------------------------------------------- capture

TEST_F(DebrisSimulation, ATileReachingPastTheBorderRepeatsTheBorderColour) {
    SetFields(Constant(kSoftEdge), Constant(kFastBody), Constant(kMotionEverywhere));
    // Red and opaque along the left border; a half-transparent blue along the right border
    // (too faint to shed) that a wrapping texture would bring in.
    SetPicture([](float u, float) {
        // With the rest of the picture clear and the blue too faint, pieces can break off only
        // from this strip, close enough to the border for their tiles to reach past it.
        if (u < 0.08f) return Rgba{1, 0, 0, 1};
        if (u > 0.95f) return Rgba{0, 0, 0.5f, 0.5f};
        return kClear;
    });
    Run run;
    run.material = kSolid;
    RunStage(run);
    const std::vector<Piece> pieces = ReadPieces();
    const std::vector<std::uint8_t> atlas = ReadAtlas();
    // Samples within half a texel of a border can blend neighbouring texels. The check keeps to
    // those clearly past the left border and clearly inside the top and bottom.
    const float halfTexelU = 0.5f / width, halfTexelV = 0.5f / height;
    int checked = 0;
    for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i) {
        const Piece& piece = pieces[static_cast<std::size_t>(i)];
        // Only a piece born in this stage has had its tile captured from this picture.
        if (piece.spawned < 0.5f) continue;
        for (int ty = 0; ty < vyrfx::kDebrisTileSize; ++ty)
            for (int tx = 0; tx < vyrfx::kDebrisTileSize; ++tx) {
                // Texel centres are mapped to -1 .. 1 across the tile, so piece.size is half the
                // tile's side, measured in picture heights; the division by the aspect ratio below
                // turns it into a share of the width.
                const float locX = (tx + 0.5f) / vyrfx::kDebrisTileSize * 2.0f - 1.0f;
                const float locY = (ty + 0.5f) / vyrfx::kDebrisTileSize * 2.0f - 1.0f;
                const float u = piece.x + locX * piece.size / Aspect();
                const float v = piece.y + locY * piece.size;
                if (u >= -halfTexelU || v < halfTexelV || v > 1.0f - halfTexelV) continue;
                // The atlas holds 12 tiles to a row: piece 13 has its tile in column 1 of row 1.
                const int ax = (i % 12) * vyrfx::kDebrisTileSize + tx;
                const int ay = (i / 12) * vyrfx::kDebrisTileSize + ty;
                const std::uint8_t* texel = &atlas[(static_cast<std::size_t>(ay) * vyrfx::kDebrisAtlasWidth + ax) * 4];
                // Repeating the border gives opaque red. A wrapping texture would bring in the
                // blue, with red 0, and a clear border would give alpha 0.
                EXPECT_EQ(texel[0], 255) << "piece " << i;
                EXPECT_EQ(texel[1], 0) << "piece " << i;
                EXPECT_EQ(texel[2], 0) << "piece " << i;
                EXPECT_EQ(texel[3], 255) << "piece " << i;
                ++checked;
            }
    }
    // This guards against a run in which no tile reached past the border and the loops compared
    // nothing.
    EXPECT_GT(checked, 100) << "some tiles reach past the left border";
}

TEST_F(DebrisSimulation, TilesAreKeptForTheWholeLife) {
    SetFields(Constant(kSoftEdge), Constant(kFastBody), Constant(kMotionEverywhere));
    SetPicture(Constant({0, 1, 0, 1}));
    Run run;
    run.material = kSolid;
    RunStage(run);
    const std::vector<std::uint8_t> captured = ReadAtlas();
    // The picture changes, nothing more is born: the atlas stays as it was.
    SetPicture(Constant({1, 0, 0, 1}));
    // The pieces are not reset, so those just born live on. With amount 0 no slot gets a new
    // piece, and a tile captured again would turn from green to red.
    run.amount = 0.0f;
    RunStage(run);
    EXPECT_EQ(ReadAtlas(), captured);
}

}  // namespace
}  // namespace debristest
