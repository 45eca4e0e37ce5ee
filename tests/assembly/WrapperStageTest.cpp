// The wrapper's stages on crafted fields: generic inertia moves the coordinate the effect
// reads, studio 3D switches on just above 0.001, the motion reveal blends back to the input.
#include <cmath>

#include "ProbeProgram.h"
#include "ffglqs/Effect.h"

namespace vyrtest {
namespace {

constexpr int kSize = 8;
const Vec4 kTransparent = {0, 0, 0, 0};

// Draws `effect`'s main program into a kSize x kSize target with the plug-in's vertex shader.
FloatImage DrawEffect(const FXBase& effect, const std::vector<TextureInput>& textures,
                      const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    ffglex::ShaderProgram program;
    EXPECT_TRUE(Compile(program, ffglqs::Effect::kVertexShader, FragmentProgramOf(effect)));
    FloatImage image;
    if (program.IsReady()) {
        image = RenderToFloat(program, kSize, kSize, textures, [&](ffglex::ShaderProgram& p) {
            p.Set("resolution", static_cast<float>(kSize), static_cast<float>(kSize));
            p.Set("fieldTexel", 1.0f / kSize, 1.0f / kSize);
            setUniforms(p);
        });
    }
    program.Release();
    return image;
}

class WrapperStage : public GlTest {};

// ---- generic inertia. The effect shows the coordinate it reads (its i_uv became fxUV) and
// the undisplaced one.
struct InertiaCase {
    const char* name;
    float inertia;
    bool preFiltered;      // fxInertiaPre: displacement from inertiaField, else the 9-tap low-pass
    float displacement[2];  // the same everywhere, in uv
    float expectedShift[2];  // fxUV - i_uv over maxUV: the shift of the picture in uv
};

TEST_F(WrapperStage, InertiaDisplacesTheEffectCoordinate) {
    const float fade = 0.5f * 0.00325f;  // halfway along the rest fade: smoothstep(0.0015, 0.005, 0.00325) = 0.5
    const InertiaCase cases[] = {
        {"Inertia 0 leaves fxUV alone", 0, false, {0.1f, 0}, {0, 0}},
        {"under 0.0015 moves nothing", 1, false, {0.0014f, 0}, {0, 0}},
        {"under 0.0015, pre-filtered", 1, true, {0, -0.001f}, {0, 0}},
        {"halfway through the rest fade", 1, false, {0.00325f, 0}, {-fade, 0}},
        {"0.1 is limited to 0.02", 1, false, {0.1f, 0}, {-0.02f, 0}},
        {"0.1 is limited to 0.02, pre-filtered", 1, true, {0, 0.1f}, {0, -0.02f}},
        {"Inertia 2 shifts at most 0.04", 2, false, {-0.06f, 0.08f}, {0.6f * 0.04f, -0.8f * 0.04f}},
    };
    const float maxU = 0.75f, maxV = 0.5f;
    SourceEffect effect("void main() { fragColor = vec4(i_uv, fxUV0); }");
    for (const InertiaCase& c : cases) {
        const Vec4 displacement = {c.displacement[0], c.displacement[1], 0, 1};
        // Physics field: velocity in rg, spring displacement in ba.
        const GLuint phys = CreateSolidTexture(kSize, kSize, {0, 0, c.displacement[0], c.displacement[1]});
        const GLuint pre = CreateSolidTexture(kSize, kSize, displacement);
        const GLuint input = CreateSolidTexture(kSize, kSize, kTransparent);
        const FloatImage image = DrawEffect(
            effect, {{"inputTexture", input}, {"physField", c.preFiltered ? input : phys}, {"inertiaField", pre}},
            [&](ffglex::ShaderProgram& p) {
                p.Set("maxUV", maxU, maxV);
                p.Set("Inertia", c.inertia);
                p.Set("fxInertiaPre", c.preFiltered ? 1.0f : 0.0f);
            });
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const auto px = image.at(x, y);
                const float iu = (x + 0.5f) / kSize * maxU, iv = (y + 0.5f) / kSize * maxV;
                ASSERT_NEAR(px[2], iu, 1e-6f) << c.name;
                ASSERT_NEAR(px[3], iv, 1e-6f) << c.name;
                ASSERT_NEAR(px[0] - iu, c.expectedShift[0] * maxU, 1e-6f) << c.name << " at " << x << "," << y;
                ASSERT_NEAR(px[1] - iv, c.expectedShift[1] * maxV, 1e-6f) << c.name << " at " << x << "," << y;
                if (c.expectedShift[0] == 0 && c.expectedShift[1] == 0) {
                    ASSERT_EQ(px[0], px[2]) << c.name << ": fxUV must equal i_uv exactly";
                    ASSERT_EQ(px[1], px[3]) << c.name << ": fxUV must equal i_uv exactly";
                }
            }
        glDeleteTextures(1, &phys);
        glDeleteTextures(1, &pre);
        glDeleteTextures(1, &input);
    }
}

// ---- studio 3D: switched on strictly above 0.001.
TEST_F(WrapperStage, Studio3DSwitchesOnJustAbove0001) {
    SourceEffect effect("void main() { fragColor = vec4(0.3, 0.2, 0.1, 0.6); }");
    const GLuint input = CreateSolidTexture(kSize, kSize, kTransparent);
    const GLuint mask = CreateSolidTexture(kSize, kSize, {1, 0.8f, 0.5f, 0.3f});
    auto draw = [&](float studio3D) {
        return DrawEffect(effect, {{"inputTexture", input}, {"maskField", mask}}, [&](ffglex::ShaderProgram& p) {
            p.Set("maxUV", 1.0f, 1.0f);
            p.Set("Studio_3D", studio3D);
        });
    };
    const FloatImage off = draw(0.001f);
    const FloatImage on = draw(0.0011f);
    const Vec4 effectColour = {0.3f, 0.2f, 0.1f, 0.6f};
    float largestChange = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(off.at(x, y), effectColour) << x << "," << y;
            for (int k = 0; k < 4; ++k) largestChange = std::fmax(largestChange, std::fabs(on.at(x, y)[k] - effectColour[k]));
        }
    EXPECT_GT(largestChange, 1e-5f);
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &mask);
}

// A transparent effect output on a solid body: nothing to relight and no rim off the contour,
// only the shadow, 0.55 + 0.35 = 0.9 of it, times 0.7 at Studio_3D 1.
TEST_F(WrapperStage, Studio3DCastsTheShadowOfATransparentEffect) {
    SourceEffect effect("void main() { fragColor = vec4(0.0); }");
    const GLuint input = CreateSolidTexture(kSize, kSize, kTransparent);
    const GLuint body = CreateSolidTexture(kSize, kSize, {1, 1, 1, 0.5f});
    const FloatImage image =
        DrawEffect(effect, {{"inputTexture", input}, {"maskField", body}}, [&](ffglex::ShaderProgram& p) {
            p.Set("maxUV", 1.0f, 1.0f);
            p.Set("Studio_3D", 1.0f);
        });
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto px = image.at(x, y);
            EXPECT_NEAR(px[3], 0.9f * 0.7f, 1e-5f) << x << "," << y;
            EXPECT_EQ(px[0] + px[1] + px[2], 0.0f) << x << "," << y;
        }
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &body);
}

// ---- motion reveal
struct RevealCase {
    const char* name;
    float motionMode;
    float motion;
    float reveal;
    float effectShare;  // 0 shows the input picture, 1 the effect
};

TEST_F(WrapperStage, MotionRevealKeepsTheEffectWhereThingsMove) {
    const float halfway = 0.5f;  // smoothstep(0.02, 0.5, 0.26) = 0.5
    const RevealCase cases[] = {
        {"still: reveal 0.02", 1, 1, 0.02f, 0},
        {"moving: reveal 0.5", 1, 1, 0.5f, 1},
        {"halfway", 1, 1, 0.26f, halfway},
        {"Motion 0.5 on a still part", 1, 0.5f, 0.02f, 0.5f},
        {"Motion_Mode No Motion", 0, 1, 0.02f, 1},
        {"Motion at 0.001 is off", 1, 0.001f, 0.02f, 1},
    };
    const Vec4 source = {0.5f, 0.25f, 0.125f, 0.5f};
    const Vec4 effectColour = {0.2f, 0.4f, 0.6f, 0.8f};
    SourceEffect effect("void main() { fragColor = vec4(0.2, 0.4, 0.6, 0.8); }");
    const GLuint input = CreateSolidTexture(kSize, kSize, source);
    for (const RevealCase& c : cases) {
        const GLuint reveal = CreateSolidTexture(kSize, kSize, {c.reveal, 0, 0, 1});
        const FloatImage image =
            DrawEffect(effect, {{"inputTexture", input}, {"revealField", reveal}}, [&](ffglex::ShaderProgram& p) {
                p.Set("maxUV", 1.0f, 1.0f);
                p.Set("Motion_Mode", c.motionMode);
                p.Set("Motion", c.motion);
            });
        const auto px = image.at(3, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(px[k], source[k] + (effectColour[k] - source[k]) * c.effectShare, 1e-5f) << c.name << ", " << k;
        glDeleteTextures(1, &reveal);
    }
    glDeleteTextures(1, &input);
}

// The reveal field is laid out like the input texture: with the picture in the left half of
// the texture, only the left half of the reveal field counts.
TEST_F(WrapperStage, MotionRevealReadsTheRevealFieldAtTheInputCoordinate) {
    SourceEffect effect("void main() { fragColor = vec4(0.2, 0.4, 0.6, 0.8); }");
    std::vector<float> halves;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) halves.insert(halves.end(), {x < kSize / 2 ? 0.0f : 1.0f, 0, 0, 1});
    const GLuint reveal = CreateFloatTexture(kSize, kSize, halves);
    const GLuint input = CreateSolidTexture(kSize, kSize, {0, 0, 0, 1});
    const FloatImage image =
        DrawEffect(effect, {{"inputTexture", input}, {"revealField", reveal}}, [&](ffglex::ShaderProgram& p) {
            p.Set("maxUV", 0.5f, 1.0f);
            p.Set("Motion_Mode", 1.0f);
            p.Set("Motion", 1.0f);
        });
    for (int x = 0; x < kSize; ++x) EXPECT_EQ(image.at(x, 2), (Vec4{0, 0, 0, 1})) << "column " << x;
    glDeleteTextures(1, &reveal);
    glDeleteTextures(1, &input);
}

}  // namespace
}  // namespace vyrtest
