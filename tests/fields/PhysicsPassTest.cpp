// The physics passes: Lucas-Kanade body velocity on the soft mask and a damped spring driven by
// the body's acceleration. The signal pre-pass works out the flow window's per-texel terms
// into a padded 32-bit float target; the physics pass writes the spring pair (output 0) and
// the physics field (output 1) at once. Both run here as the frame runs them, and every texel
// of both outputs, border texels included, is held to an independent evaluation that takes
// every lookup of the field bilinear, as the flow is defined.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr double kPi = 3.14159265358979323846;

struct PhysicsSettings {
    float dt = 1.0f / 60.0f;
    float warm = 1.0f;
    float inertia = 1.0f;
};

// The three textures the pass reads: this frame's mask field, the previous physics field and
// the previous spring half.
struct PhysicsState {
    Picture field, phys, spring;
};

struct PhysicsOutputs {
    Picture spring, phys;
};

class PhysicsPass : public fieldtest::FieldPassTest {
protected:
    // Both programs compile; the test stops when one does not.
    bool Compiled() {
        signalProgram = &Program(vyrfx::kPhysicsSignalFragmentShader);
        physicsProgram = &Program(vyrfx::kPhysicsFragmentShader);
        return signalProgram->IsReady() && physicsProgram->IsReady();
    }
    // One frame of the physics: the signal pre-pass into its padded target, then the physics
    // pass with its two outputs.
    PhysicsOutputs Run(const PhysicsState& state, const PhysicsSettings& s) {
        const int border = vyrfx::kPhysicsSignalBorder;
        const GLuint field = Texture(state.field), phys = Texture(state.phys), spring = Texture(state.spring);
        const Picture signal = Render(*signalProgram, state.field.width + 2 * border,
                                      state.field.height + 2 * border, {{"fieldTex", field}, {"physVTex", spring}},
                                      {});
        std::vector<Picture> outputs =
            RenderOutputs(*physicsProgram, state.field.width, state.field.height, 2,
                          {{"fieldTex", field}, {"physTex", phys}, {"physVTex", spring}, {"signalTex", Texture(signal)}},
                          [&](auto& p) {
                              p.Set("fieldTexel", 1.0f / state.field.width, 1.0f / state.field.height);
                              p.Set("dt", s.dt);
                              p.Set("warm", s.warm);
                              p.Set("inertia", s.inertia);
                          });
        return {std::move(outputs[0]), std::move(outputs[1])};
    }
    // One frame; the outputs become next frame's inputs.
    void Step(PhysicsState& state, const Picture& nextField, const PhysicsSettings& s) {
        PhysicsOutputs out = Run(state, s);
        state.spring = std::move(out.spring);
        state.phys = std::move(out.phys);
        state.field = nextField;
    }

private:
    ffglex::ShaderProgram* signalProgram = nullptr;
    ffglex::ShaderProgram* physicsProgram = nullptr;
};

// A mask field with a soft round body centred at (cx, cy) texels: g the blurred mask,
// a the luma of a lit body on a dark background.
Picture BodyField(double cx, double cy, double radius = 6.0) {
    Picture field(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const double m = 1.0 / (1.0 + std::exp((d - radius) / 1.5));
            field.Set(x, y, {m > 0.5 ? 1.0 : 0.0, m, m, 0.1 + 0.5 * m});
        }
    return field;
}

// The spring half that recorded `field` as its signal, with spring velocity `velocity`.
Picture SpringRecording(const Picture& field, double vx = 0, double vy = 0) {
    Picture spring(field.width, field.height);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x) {
            const Rgba f = field.At(x, y);
            spring.Set(x, y, {vx, vy, f[1], f[3]});
        }
    return spring;
}

// Independent evaluation of one texel of both outputs, every lookup bilinear; also the
// measured flow's length (after its clamp, before the noise gate) and its confidence, so a
// case can show which regime it exercises.
struct PhysicsTexel {
    Rgba spring, phys;
    double flowLength = 0;
    double confidence = 0;
};

PhysicsTexel ExpectedPhysicsTexel(const PhysicsState& st, double u, double v, const PhysicsSettings& s) {
    const double ex = 1.0 / st.field.width, ey = 1.0 / st.field.height;
    auto sig = [&](double qu, double qv) {
        const Rgba f = st.field.Sample(qu, qv);
        return 0.75 * f[1] + 0.25 * f[3];
    };
    auto previousSig = [&](double qu, double qv) {
        const Rgba f = st.spring.Sample(qu, qv);
        return 0.75 * f[2] + 0.25 * f[3];
    };
    const Rgba F = st.field.Sample(u, v), Pp = st.phys.Sample(u, v), Vp = st.spring.Sample(u, v);

    double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            const double qu = u + i * ex * 1.5, qv = v + j * ey * 1.5;
            const double gx = (sig(qu + ex, qv) - sig(qu - ex, qv)) / (2 * ex);
            const double gy = (sig(qu, qv + ey) - sig(qu, qv - ey)) / (2 * ey);
            const double t = (sig(qu, qv) - previousSig(qu, qv)) / s.dt;
            const double w = std::exp(-(i * i + j * j) * 0.25);
            sxx += gx * gx * w;
            sxy += gx * gy * w;
            syy += gy * gy * w;
            sxt += gx * t * w;
            syt += gy * t * w;
        }
    const double tr = sxx + syy, lambda = 0.02 * tr + 0.001;
    const double det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    double vnx = -((syy + lambda) * sxt - sxy * syt) / std::max(det, 1e-6);
    double vny = -((sxx + lambda) * syt - sxy * sxt) / std::max(det, 1e-6);
    vnx = fieldtest::Clamp(vnx, -4, 4);
    vny = fieldtest::Clamp(vny, -4, 4);
    const double flowLength = std::hypot(vnx, vny);
    const double noiseGate = fieldtest::Smoothstep(0.03, 0.09, std::hypot(vnx, vny));
    vnx *= noiseGate;
    vny *= noiseGate;
    const double w = fieldtest::Smoothstep(20, 200, tr) * s.warm;

    double nx = 0, ny = 0, nw = 0;
    for (int k = 0; k < 8; ++k) {
        const double angle = 2 * kPi * k / 8;
        const double qu = u + std::cos(angle) * ex * 2.5, qv = v + std::sin(angle) * ey * 2.5;
        const double wm = 0.3 + st.field.Sample(qu, qv)[1];
        const Rgba p = st.phys.Sample(qu, qv);
        nx += wm * p[0];
        ny += wm * p[1];
        nw += wm;
    }
    nx /= nw;
    ny /= nw;

    const double inside = fieldtest::Smoothstep(0.3, 0.7, F[1]);
    const double keep = std::exp(-s.dt * (4.0 + (1.5 - 4.0) * inside));
    const double carriedX = (nx + (Pp[0] - nx) * 0.35) * keep, carriedY = (ny + (Pp[1] - ny) * 0.35) * keep;
    const double velX = (carriedX + (vnx - carriedX) * 0.6 * w) * s.warm;
    const double velY = (carriedY + (vny - carriedY) * 0.6 * w) * s.warm;
    const double accX = fieldtest::Clamp((velX - Pp[0]) / s.dt, -6, 6);
    const double accY = fieldtest::Clamp((velY - Pp[1]) / s.dt, -6, 6);
    const double k = 101.0, c = 2 * 0.35 * std::sqrt(k);
    const double svX = Vp[0] + (-k * Pp[2] - c * Vp[0] - 3 * s.inertia * accX) * s.dt;
    const double svY = Vp[1] + (-k * Pp[3] - c * Vp[1] - 3 * s.inertia * accY) * s.dt;
    const double dX = fieldtest::Clamp(Pp[2] + svX * s.dt, -0.08, 0.08);
    const double dY = fieldtest::Clamp(Pp[3] + svY * s.dt, -0.08, 0.08);
    return {{svX * s.warm, svY * s.warm, F[1], F[3]}, {velX, velY, dX * s.warm, dY * s.warm}, flowLength, w};
}

struct FlowCase {
    const char* name;
    double fromX, fromY;  // body centre on the previous frame, texels
    double toX, toY;      // and now
    float dt;
    float inertia;
    // Some confidently tracked texel must measure a flow length in this range (uv per second).
    double minFlow, maxFlow;
};
void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

const FlowCase kFlowCases[] = {
    // A texel and a bit in one frame: about 1.1 texels x 60 / 32 = 2 uv per second.
    {"BodyMovesAboutATexel", 14.0, 11.5, 15.0, 11.0, 1.0f / 60.0f, 1.5f, 0.3, 3.9},
    // 0.02 texels a frame is about 0.04 uv per second: inside the noise gate's ramp.
    {"BodyDriftsWithinNoiseGate", 15.0, 11.0, 15.02, 11.0, 1.0f / 60.0f, 1.0f, 0.035, 0.085},
    // One texel in 1/240 s is about 7.5 uv per second: the flow is clamped to 4 per axis.
    {"FastMoveInShortFrameIsClamped", 14.0, 11.0, 15.0, 11.0, 1.0f / 240.0f, 2.0f, 4.0, 6.0},
    // A body across the bottom-left corner: the windows of the texels along both edges reach
    // past the field, where every lookup is clamped to the edge texels.
    {"BodyAcrossTheCornerMoves", 1.0, 2.0, 2.0, 1.5, 1.0f / 60.0f, 1.0f, 0.3, 6.0},
    // A body cut by the top and right edges.
    {"BodyAcrossTheFarEdgesMoves", 30.0, 22.5, 29.0, 23.0, 1.0f / 60.0f, 1.0f, 0.3, 6.0},
};

class PhysicsFlow : public PhysicsPass, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(PhysicsFlow, BothOutputsMatchReference) {
    const FlowCase& c = GetParam();
    ASSERT_TRUE(Compiled());
    PhysicsState state;
    state.field = BodyField(c.toX, c.toY);
    state.spring = SpringRecording(BodyField(c.fromX, c.fromY), 0.4, -0.6);
    state.phys = Picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            state.phys.Set(x, y, {0.3 * std::sin(0.3 * x), 0.2 * std::cos(0.4 * y), 0.06 * std::sin(0.2 * x + y),
                                  -0.05 * std::cos(0.25 * y)});
    PhysicsSettings s;
    s.dt = c.dt;
    s.inertia = c.inertia;
    const auto [springOut, physOut] = Run(state, s);

    bool regimeSeen = false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const PhysicsTexel expected = ExpectedPhysicsTexel(state, springOut.U(x), springOut.V(y), s);
            ASSERT_TRUE(fieldtest::NearRgba(expected.spring, springOut.At(x, y), 2e-5)) << "spring at " << x << ", " << y;
            ASSERT_TRUE(fieldtest::NearRgba(expected.phys, physOut.At(x, y), 2e-5)) << "physics at " << x << ", " << y;
            regimeSeen |= expected.confidence > 0.5 && expected.flowLength >= c.minFlow &&
                          expected.flowLength <= c.maxFlow;
        }
    EXPECT_TRUE(regimeSeen) << "no confidently tracked texel measured a flow between " << c.minFlow << " and "
                            << c.maxFlow;
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsFlow, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsPass, ColdPassWritesSignalAndNoMotion) {
    ASSERT_TRUE(Compiled());
    PhysicsState state{BodyField(16, 12), Picture(kWidth, kHeight, {0.4, -0.3, 0.05, -0.05}),
                       SpringRecording(BodyField(13, 12), 0.7, 0.2)};
    PhysicsSettings cold;
    cold.warm = 0.0f;
    const auto [springOut, physOut] = Run(state, cold);
    for (const auto& [x, y] : {std::pair{16, 12}, std::pair{3, 4}, std::pair{20, 12}}) {
        const Rgba f = state.field.At(x, y);
        EXPECT_TRUE(fieldtest::NearRgba({0, 0, f[1], f[3]}, springOut.At(x, y), 1e-6));
        EXPECT_TRUE(fieldtest::NearRgba({0, 0, 0, 0}, physOut.At(x, y), 1e-6));
    }
}

struct KeepCase {
    const char* name;
    double maskG;
    double expectedKeepRate;  // per second: mix(4, 1.5, smoothstep(0.3, 0.7, g))
};
void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.name; }

const KeepCase kKeepCases[] = {
    {"EmptySpaceLosesVelocityFaster", 0.0, 4.0},
    {"InsideBodyKeepsVelocityLonger", 1.0, 1.5},
    {"HalfwayEdge", 0.5, 2.75},
};

class PhysicsKeep : public PhysicsPass, public ::testing::WithParamInterface<KeepCase> {};

// A constant mask has no gradient, so no flow is measured (tr = 0, confidence 0): the
// velocity only decays with `keep`, and its loss drives the spring.
TEST_P(PhysicsKeep, ConstantFieldOnlyDecaysVelocity) {
    const KeepCase& c = GetParam();
    ASSERT_TRUE(Compiled());
    const Picture field(16, 12, {c.maskG, c.maskG, c.maskG, 0.4});
    PhysicsState state{field, Picture(16, 12, {0.5, -0.25, 0.0, 0.0}), SpringRecording(field)};
    PhysicsSettings s;
    const auto [springOut, physOut] = Run(state, s);

    const double keep = std::exp(-s.dt * c.expectedKeepRate);
    const double velX = 0.5 * keep, velY = -0.25 * keep;
    const double accX = (velX - 0.5) / s.dt, accY = (velY + 0.25) / s.dt;  // well inside +-6
    const double svX = -3.0 * accX * s.dt, svY = -3.0 * accY * s.dt;      // spring at rest before
    EXPECT_TRUE(fieldtest::NearRgba({svX, svY, c.maskG, 0.4}, springOut.At(7, 5), 1e-5));
    EXPECT_TRUE(fieldtest::NearRgba({velX, velY, svX * s.dt, svY * s.dt}, physOut.At(7, 5), 1e-5));
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsKeep, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsPass, DisplacementClampsAtEightHundredths) {
    ASSERT_TRUE(Compiled());
    const Picture field(16, 12, {1, 1, 1, 0.5});
    // Displaced almost to the limit and still moving outwards fast.
    PhysicsState state{field, Picture(16, 12, {0, 0, 0.079, -0.079}), SpringRecording(field, 5.0, -5.0)};
    const Picture physOut = Run(state, {}).phys;
    EXPECT_TRUE(fieldtest::NearRgba({0, 0, 0.08, -0.08}, physOut.At(8, 6), 1e-6));
}

TEST_F(PhysicsPass, StillPictureSettlesAtRest) {
    ASSERT_TRUE(Compiled());
    const Picture field = BodyField(15, 11);
    PhysicsState state{field, Picture(kWidth, kHeight, {0.6, -0.4, 0.06, -0.03}), SpringRecording(field, 0.5, 0.2)};
    PhysicsSettings s;
    s.dt = 1.0f / 15.0f;  // eight seconds in 120 frames
    for (int frame = 0; frame < 120; ++frame) Step(state, field, s);
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            const Rgba f = field.At(x, y);
            ASSERT_TRUE(fieldtest::NearRgba({0, 0, 0, 0}, state.phys.At(x, y), 1e-4)) << "at " << x << ", " << y;
            ASSERT_TRUE(fieldtest::NearRgba({0, 0, f[1], f[3]}, state.spring.At(x, y), 1e-4)) << "at " << x << ", " << y;
        }
}

TEST_F(PhysicsPass, DisplacementStaysWithinLimitUnderViolentMotion) {
    ASSERT_TRUE(Compiled());
    PhysicsSettings s;
    s.inertia = 2.0f;
    s.dt = 1.0f / 15.0f;
    PhysicsState state{BodyField(8, 12), Picture(kWidth, kHeight), SpringRecording(BodyField(8, 12))};
    double largest = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        // The body jumps back and forth across the field, faster than the flow can follow.
        const double cx = frame % 2 == 0 ? 8.0 : 24.0;
        Step(state, BodyField(cx, 12.0 + (frame % 3)), s);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba p = state.phys.At(x, y);
                ASSERT_LE(std::fabs(p[2]), 0.08 + 1e-7) << "frame " << frame << " at " << x << ", " << y;
                ASSERT_LE(std::fabs(p[3]), 0.08 + 1e-7) << "frame " << frame << " at " << x << ", " << y;
                largest = std::max({largest, std::fabs(p[2]), std::fabs(p[3])});
            }
    }
    EXPECT_GT(largest, 0.02) << "the motion should have moved the spring";
}

}  // namespace
