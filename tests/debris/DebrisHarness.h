// Drives the real debris system on crafted inputs: analysis fields made from functions of the
// picture coordinate, a picture written straight into the debris target, pieces written
// straight into the newest state textures, and the composite drawn into an RGBA32F host
// framebuffer; state, atlas and output are read back as numbers.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ScreenQuad.h"
#include "framework/DebrisSystem.h"

namespace debristest {

// "Material" option values.
enum Material : int {
    kNone = 0,
    kAuto = 1,
    kFragment = 2,
    kSolid = 3,
    kLeafPaper = 4,
    kWater = 5,
    kViscous = 6,
    kGasFire = 7,
    kLight = 8,
    kSparks = 9,
    kSandDust = 10,
    kDigital = 11,
};

// One piece, in the order of the state textures S0..S3.
struct Piece {
    float x = 0, y = 0, vx = 0, vy = 0;                    // S0
    float life = 0, grav = 0, ang = 0, spin = 0;           // S1
    float size = 0, phase = 0, spawned = 0, lifeScale = 0;  // S2
    float z = 0, vz = 0, tilt = 0, tiltSpeed = 0;          // S3
};
static_assert(sizeof(Piece) == 16 * sizeof(float), "a piece is four texels");

using Rgba = std::array<float, 4>;
using FieldFunction = std::function<Rgba(float u, float v)>;

// A uniform field.
FieldFunction Constant(Rgba value);

class DebrisHarness : public vyrtest::GlTest {
protected:
    // Render size of the debris target and the host viewport.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;
    // Size of the crafted analysis fields.
    static constexpr int kFieldWidth = 48;
    static constexpr int kFieldHeight = 27;

    void SetUp() override;
    void TearDown() override;

    // Re-prepares at another size (output and picture follow).
    void Resize(int width, int height);

    void SetFields(const FieldFunction& mask, const FieldFunction& physics, const FieldFunction& motion);
    // Premultiplied RGBA 0..1, written into the debris target as 8-bit.
    void SetPicture(const FieldFunction& picture);
    void SetPieces(const std::vector<Piece>& pieces);  // the rest of the 96 are zero
    void SetAtlas(Rgba colour);

    struct Run {
        int material = kDigital;
        float amount = 1.0f;
        float collide = 1.0f;
        float ground = 1.0f;
        float inertia = 1.0f;
        float dt = 1.0f / 60.0f;
        bool useMotion = false;
    };
    void RunStage(const Run& run);

    std::vector<Piece> ReadPieces() const;
    vyrtest::FloatImage ReadOutput() const;
    // RGBA8 atlas, rows bottom-up.
    std::vector<std::uint8_t> ReadAtlas() const;

    int width = kWidth;
    int height = kHeight;
    float Aspect() const { return static_cast<float>(width) / static_cast<float>(height); }

    vyrfx::DebrisSystem debris;
    ffglex::ScreenQuad quad;
    GLuint maskField = 0, physicsField = 0, motionField = 0;
    GLuint outputTexture = 0, outputFramebuffer = 0;

private:
    void MakeOutput();
    void ReleaseOutput();
};

// The newest state of a debris system's pieces, written or read directly.
void WritePieces(const vyrfx::DebrisSystem& debris, const std::vector<Piece>& pieces);
std::vector<Piece> ReadPieces(const vyrfx::DebrisSystem& debris);

// The pieces born in the last stage (spawned flag set).
std::vector<Piece> Newborn(const std::vector<Piece>& pieces);
int LiveCount(const std::vector<Piece>& pieces);

}  // namespace debristest
