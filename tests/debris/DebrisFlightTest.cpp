// One frame of a live piece's free flight (exact drag toward the terminal velocity, turbulence
// kick, drag integral for the position, depth, spin, tilt and life) run by the real simulation
// programs and compared with the same step worked out here from its formulas, for a table of
// materials, piece states and frame intervals. The fields hold no body, the pieces stay clear of
// the floor and the side walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DebrisHarness.h"
#include "MaterialTable.h"

namespace debristest {
namespace {

float Fract(float x) { return x - std::floor(x); }

// The simulation's hash, in single precision in the order of its GLSL text.
float H21(float x, float y) {
    x = Fract(x * 123.34f);
    y = Fract(y * 456.21f);
    const float d = x * (x + 45.32f) + y * (y + 45.32f);
    return Fract((x + d) * (y + d));
}

// The per-stage seed of the n-th debris stage.
float Seed(int n) { return static_cast<float>(n % 9973) * 0.61803f + 1.0f; }

struct Flight {
    Piece piece;               // the state after the step
    double tau;                // drag time constant of this piece
    double terminalVelocity;   // vertical
};

// A live piece's flight over dt, away from body, floor and walls.
Flight FlightStep(const Piece& piece, const MaterialValues& m, double dt, int index, float seed, double aspect) {
    Piece next = piece;
    const double sizeMid = 0.5 * (m.mSizeMin + m.mSizeMax);
    // Bigger pieces are heavier for their area: the drag time grows with size, within 0.35..2.8.
    const double tau = m.mTau * std::clamp(piece.size / std::max(sizeMid, 0.0001), 0.35, 2.8);
    const double k = std::exp(-dt / tau);
    const double terminalY = -piece.grav * tau;
    // Exact solution of linear drag toward the terminal velocity (0, terminalY) ...
    const double vx = piece.vx * k;
    const double vy = terminalY + (piece.vy - terminalY) * k;
    // ... and its integral over the frame.
    next.x = static_cast<float>(piece.x + piece.vx * tau * (1 - k));
    next.y = static_cast<float>(piece.y + terminalY * dt + (piece.vy - terminalY) * tau * (1 - k));
    // The turbulence kick changes the velocity only.
    const double kickScale = m.mTurb * std::sqrt(dt) * 4.0;
    const float i = static_cast<float>(index);
    next.vx = static_cast<float>(vx + (H21(i, seed) - 0.5) * kickScale / aspect);
    next.vy = static_cast<float>(vy + (H21(seed, i + 5.0f) - 0.5) * kickScale);

    next.vz = static_cast<float>(piece.vz * k);
    next.z = static_cast<float>(std::clamp(piece.z + next.vz * dt, -1.1, 3.0));
    next.ang = static_cast<float>(piece.ang + piece.spin * dt);
    next.spin = static_cast<float>(piece.spin * std::exp(-dt / 1.5));
    next.tilt = static_cast<float>(piece.tilt + piece.tiltSpeed * dt);
    next.tiltSpeed = static_cast<float>(piece.tiltSpeed * std::exp(-dt / 2.0));
    // A life scale of 0.1 or less (not set) counts as 1, and is written back as such.
    const float lifeScale = piece.lifeScale > 0.1f ? piece.lifeScale : 1.0f;
    next.lifeScale = lifeScale;
    next.life = static_cast<float>(std::max(piece.life - dt / (m.mLife * lifeScale), 0.0));
    next.spawned = 0;
    return {next, tau, terminalY};
}

struct FlightCase {
    const char* name;
    int material;
    float dt;
    Piece piece;
};

Piece Flying(float x, float y, float vx, float vy, float grav, float size) {
    Piece piece;
    piece.x = x;
    piece.y = y;
    piece.vx = vx;
    piece.vy = vy;
    piece.life = 0.7f;
    piece.grav = grav;
    piece.ang = 0.4f;
    piece.spin = 2.5f;
    piece.size = size;
    piece.phase = 12.0f;
    piece.lifeScale = 1.2f;
    piece.z = 0.3f;
    piece.vz = -0.8f;
    piece.tilt = 1.1f;
    piece.tiltSpeed = -3.0f;
    return piece;
}

class DebrisFlight : public DebrisHarness {};

TEST_F(DebrisFlight, OneFrameOfFlightFollowsTheDragSolution) {
    Piece tinyLeaf = Flying(0.3f, 0.8f, 0.6f, 1.0f, 4.4f, 0.003f);
    tinyLeaf.lifeScale = 0.05f;  // 0.1 or less counts as 1
    Piece nearViewer = Flying(0.6f, 0.6f, -0.1f, 0.0f, 2.2f, 0.007f);
    nearViewer.z = -1.09f;  // held at -1.1
    const FlightCase cases[] = {
        {"Fragment, light piece drifting up", kFragment, 1.0f / 60.0f, Flying(0.5f, 0.6f, 0.3f, 0.2f, 0.08f, 0.02f)},
        {"Solid chunk at 2.4 x the middle size", kSolid, 1.0f / 30.0f, Flying(0.4f, 0.7f, -0.2f, 0.5f, 4.9f, 0.05f)},
        {"Solid, drag time held at 2.8 x", kSolid, 1.0f / 15.0f, Flying(0.7f, 0.5f, 0.1f, -0.3f, 5.5f, 0.09f)},
        {"Leaf Paper, drag time held at 0.35 x, dt 1/15", kLeafPaper, 1.0f / 15.0f, tinyLeaf},
        {"Water drop falling", kWater, 1.0f / 60.0f, Flying(0.5f, 0.5f, 0.0f, -0.05f, 4.9f, 0.006f)},
        {"Viscous, dt 1/120", kViscous, 1.0f / 120.0f, Flying(0.2f, 0.4f, 0.4f, -0.6f, 4.2f, 0.02f)},
        {"Gas Fire rising, with turbulence", kGasFire, 1.0f / 30.0f, Flying(0.5f, 0.3f, 0.05f, 0.1f, -0.9f, 0.03f)},
        {"Light, with turbulence", kLight, 1.0f / 60.0f, Flying(0.35f, 0.55f, -0.2f, 0.1f, 0.1f, 0.01f)},
        {"Sparks flung sideways, toward the viewer", kSparks, 1.0f / 15.0f, nearViewer},
        {"Sand Dust, with turbulence", kSandDust, 1.0f / 30.0f, Flying(0.8f, 0.75f, -0.3f, 0.4f, 5.0f, 0.004f)},
        {"Digital, dt 1/60", kDigital, 1.0f / 60.0f, Flying(0.45f, 0.65f, 0.25f, -0.15f, 3.2f, 0.014f)},
    };
    // Single precision on the GL against double here. Values of order 1 keep a few units in
    // 1e-7: 2e-6. The drag factor k = exp(-dt / tau) is near 1 and carries a few float steps of
    // 1 (1.2e-7 each, 5e-7 allowed); the velocity multiplies that error by the gap to the
    // terminal velocity, the position by that gap times tau, since 1 - k takes it whole.
    // The turbulence kick goes through the hash, whose last product stays below 1e4 for these
    // slots and seeds, where one float step is 2^-10 (about 1e-3); the kick scales it by
    // mTurb x sqrt(dt) x 4.
    constexpr double kRounding = 2e-6, kDragFactorError = 5e-7, kHashStep = 1e-3;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    int index = 0;
    for (const FlightCase& c : cases) {
        // Each case flies alone at its own slot, so that the kick's hash sees different pieces.
        std::vector<Piece> pieces(static_cast<std::size_t>(index + 1));
        pieces[static_cast<std::size_t>(index)] = c.piece;
        SetPieces(pieces);
        Run run;
        run.material = c.material;
        run.dt = c.dt;
        run.amount = 0.0f;  // no births in the free slots
        RunStage(run);
        const Piece got = ReadPieces()[static_cast<std::size_t>(index)];
        const MaterialValues& m = MaterialRow(c.material);
        const Flight expected = FlightStep(c.piece, m, c.dt, index, Seed(debris.StepCounter()), aspect);
        const double gap = std::hypot(c.piece.vx, c.piece.vy - expected.terminalVelocity);
        const double kick = kHashStep * m.mTurb * std::sqrt(c.dt) * 4.0;
        const double velocityTolerance = kRounding + kDragFactorError * gap + kick;
        const double positionTolerance = kRounding + kDragFactorError * gap * expected.tau;
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(got.x, expected.piece.x, positionTolerance);
        EXPECT_NEAR(got.y, expected.piece.y, positionTolerance);
        EXPECT_NEAR(got.vx, expected.piece.vx, velocityTolerance);
        EXPECT_NEAR(got.vy, expected.piece.vy, velocityTolerance);
        EXPECT_NEAR(got.z, expected.piece.z, kRounding);
        EXPECT_NEAR(got.vz, expected.piece.vz, kRounding);
        EXPECT_NEAR(got.ang, expected.piece.ang, kRounding);
        EXPECT_NEAR(got.spin, expected.piece.spin, kRounding);
        EXPECT_NEAR(got.tilt, expected.piece.tilt, kRounding);
        EXPECT_NEAR(got.tiltSpeed, expected.piece.tiltSpeed, kRounding);
        EXPECT_NEAR(got.life, expected.piece.life, kRounding);
        // What the flight does not touch.
        EXPECT_EQ(got.grav, c.piece.grav);
        EXPECT_EQ(got.size, c.piece.size);
        EXPECT_EQ(got.phase, c.piece.phase);
        EXPECT_EQ(got.lifeScale, expected.piece.lifeScale);
        EXPECT_EQ(got.spawned, 0.0f);
        ++index;
    }
}

}  // namespace
}  // namespace debristest
