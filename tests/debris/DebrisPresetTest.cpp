// The ten material presets, value by value, and the choice of row from "Material".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DebrisHarness.h"
#include "MaterialTable.h"
#include "framework/DebrisPresets.h"

namespace {

using debristest::kMaterialTable;
using debristest::MaterialValues;
using vyrfx::DebrisPreset;

// A float value of the table: where the test expects it and where the plug-in keeps it.
struct PresetColumn {
    // The name serves only the failure message; the values are reached through the two member
    // pointers.
    const char* uniform;
    float MaterialValues::*expected;
    float DebrisPreset::*actual;
};

// One loop can compare all these columns because each row pairs a member of the expected struct
// with the member of the same name in the plug-in's struct. mShape is an integer, which a pointer
// to a float member cannot reach, so the test compares it separately.
const PresetColumn kFloatColumns[] = {
    {"mG", &MaterialValues::mG, &DebrisPreset::mG},
    {"mTau", &MaterialValues::mTau, &DebrisPreset::mTau},
    {"mInherit", &MaterialValues::mInherit, &DebrisPreset::mInherit},
    {"mPop", &MaterialValues::mPop, &DebrisPreset::mPop},
    {"mSpin", &MaterialValues::mSpin, &DebrisPreset::mSpin},
    {"mFlutA", &MaterialValues::mFlutA, &DebrisPreset::mFlutA},
    {"mFlutW", &MaterialValues::mFlutW, &DebrisPreset::mFlutW},
    {"mStretch", &MaterialValues::mStretch, &DebrisPreset::mStretch},
    {"mExpand", &MaterialValues::mExpand, &DebrisPreset::mExpand},
    {"mTwinkle", &MaterialValues::mTwinkle, &DebrisPreset::mTwinkle},
    {"mAdditive", &MaterialValues::mAdditive, &DebrisPreset::mAdditive},
    {"mLife", &MaterialValues::mLife, &DebrisPreset::mLife},
    {"mSizeMin", &MaterialValues::mSizeMin, &DebrisPreset::mSizeMin},
    {"mSizeMax", &MaterialValues::mSizeMax, &DebrisPreset::mSizeMax},
    {"mSpawn", &MaterialValues::mSpawn, &DebrisPreset::mSpawn},
    {"mDrip", &MaterialValues::mDrip, &DebrisPreset::mDrip},
    {"mQuant", &MaterialValues::mQuant, &DebrisPreset::mQuant},
    {"mTurb", &MaterialValues::mTurb, &DebrisPreset::mTurb},
    {"mSizeBy", &MaterialValues::mSizeBy, &DebrisPreset::mSizeBy},
    {"mRest", &MaterialValues::mRest, &DebrisPreset::mRest},
    {"mFric", &MaterialValues::mFric, &DebrisPreset::mFric},
    {"mCollide", &MaterialValues::mCollide, &DebrisPreset::mCollide},
};

// The plug-in's preset rows hold the table's values, and nothing the table does not name: a
// row is exactly the 22 float values above and the integer mShape.
TEST(DebrisPresets, EveryValueOfTheTable) {
    // A member added to DebrisPreset changes its size and stops the build here. The 22 is a
    // literal and does not follow kFloatColumns, so a new float member needs both a new column and
    // a new count.
    static_assert(sizeof(DebrisPreset) == 22 * sizeof(float) + sizeof(std::int32_t),
                  "a preset member that the table does not check");
    // This must stop the test, not just report: the loop below indexes both tables up to row 9 and
    // would read past the end of a shorter one.
    ASSERT_EQ(vyrfx::kDebrisPresetCount, 10);
    for (int row = 0; row < 10; ++row) {
        const DebrisPreset& preset = vyrfx::kDebrisPresets[row];
        const MaterialValues& expected = kMaterialTable[row];
        // The comparison is exact, without a tolerance, because both sides are stored constants
        // with no arithmetic between them.
        for (const PresetColumn& column : kFloatColumns)
            EXPECT_EQ(preset.*column.actual, expected.*column.expected) << expected.name << ", " << column.uniform;
        EXPECT_EQ(preset.mShape, expected.mShape) << expected.name << ", mShape";
    }
}

// material is the raw parameter value, not yet rounded; autoMaterial is the row to take when that
// value means Auto.
struct RowCase {
    const char* what;
    float material;
    int autoMaterial;
    int row;
};

TEST(DebrisPresets, RowFromMaterial) {
    // The named materials start at option 2, so the row is the rounded option minus 2, held to 0
    // .. 9: 7.4 rounds to 7 and gives row 5. The value 6.5 also gives 5, where rounding half to
    // even would give 4. Digital passes 0 as the Auto row, since with 9 a mistaken Auto would give
    // the same answer.
    const RowCase cases[] = {
        {"Auto in the crowd effect is Digital", 1.0f, 9, 9},
        {"Auto with another effect's choice", 1.0f, 3, 3},
        {"Fragment", 2.0f, 9, 0},
        {"Water", 5.0f, 9, 3},
        {"Gas Fire", 7.0f, 9, 5},
        {"Digital", 11.0f, 0, 9},
        {"rounded to the nearest option", 7.4f, 9, 5},
        {"rounded half away from zero", 6.5f, 9, 5},
        {"past the last option is clamped", 14.0f, 9, 9},
        {"below the first is clamped", -3.0f, 9, 0},
        {"None still names a row (the stage does not run)", 0.0f, 9, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 9, 0},
    };
    for (const RowCase& c : cases) EXPECT_EQ(vyrfx::DebrisPresetRow(c.material, c.autoMaterial), c.row) << c.what;
    // The two values lie on either side of the rounding point: 0.4 goes to option 0 and 0.6 to
    // option 1, where cutting off the fraction would give 0 for both.
    EXPECT_EQ(vyrfx::MaterialOption(0.4f), vyrfx::kMaterialNone);
    EXPECT_EQ(vyrfx::MaterialOption(0.6f), vyrfx::kMaterialAuto);
}

// The reader passed in ignores the name and hands back the fallback, as if no parameter existed,
// so the settings hold nothing but their defaults. Material 0 is None, so the stage stays off by
// default.
TEST(DebrisPresets, SettingsFallBackWhenAParameterIsMissing) {
    const vyrfx::DebrisSettings settings = vyrfx::ReadDebrisSettings([](const char*, float fallback) { return fallback; });
    EXPECT_EQ(settings.amount, 0.0f);
    EXPECT_EQ(settings.material, 0.0f);
    EXPECT_EQ(settings.collide, 1.0f);
    EXPECT_EQ(settings.ground, 1.0f);
    EXPECT_EQ(settings.inertia, 1.0f);
}

}  // namespace

namespace debristest {
namespace {

// Stand-ins for the simulation and composite programs that declare the preset uniforms and
// write back what they received: the simulation into the first four pieces' S0 texels, the
// composite into the first three output pixels.
const char* const kSimulationEcho = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform float stage;
uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy, mRest,
    mFric, mCollide, mFloor;
void main()
{
    int piece = int(gl_FragCoord.x);
    vec4 v = vec4(0.0);
    if (piece == 0) v = vec4(mG, mTau, mInherit, mPop);
    else if (piece == 1) v = vec4(mSpin, mLife, mSizeMin, mSizeMax);
    else if (piece == 2) v = vec4(mSpawn, mDrip, mTurb, mSizeBy);
    else if (piece == 3) v = vec4(mRest, mFric, mCollide, mFloor);
    fragColor = stage < 0.5 ? v : vec4(0.0);
}
)";

// Each uniform goes into the output, which keeps the GLSL compiler from dropping it as inactive.
// The order of the channels must match the composite array in the test below; mShape is cast
// because the output holds floats.
const char* const kCompositeEcho = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
uniform int mShape;
void main()
{
    int x = int(gl_FragCoord.x);
    if (x == 0) fragColor = vec4(mLife, mStretch, mExpand, mTwinkle);
    else if (x == 1) fragColor = vec4(mAdditive, mQuant, mFlutA, mFlutW);
    else if (x == 2) fragColor = vec4(float(mShape), 0.0, 0.0, 0.0);
    else fragColor = vec4(0.0);
}
)";

// The empty class gives these tests a suite name of their own while the set-up comes from
// DebrisHarness.
class DebrisPresetUniforms : public DebrisHarness {};

struct UniformCase {
    const char* name;
    int material;  // "Material" option
    int row;       // the table row it stands for
};

// Every material's values arrive in the debris programs as the uniforms of the same names,
// mCollide multiplied by "Collide" and mFloor set from "Ground".
TEST_F(DebrisPresetUniforms, EachMaterialReachesTheProgramsUnderItsNames) {
    // Starting from the default texts and replacing two of them leaves the other debris programs
    // as they are.
    vyrfx::DebrisProgramTexts echo = vyrfx::DefaultDebrisProgramTexts();
    echo.simulation = kSimulationEcho;
    echo.composite = kCompositeEcho;
    // The texts are exchanged between Release and Prepare, so that the programs Prepare leaves
    // ready come from the echo texts. If that fails nothing below means anything, hence the
    // assertion.
    debris.Release();
    debris.UseProgramTexts(echo);
    ASSERT_TRUE(debris.Prepare(width, height));

    std::vector<UniformCase> cases;
    // This relies on the material options following the order of the table's rows, with Fragment
    // as row 0.
    for (int row = 0; row < 10; ++row) cases.push_back({kMaterialTable[row].name, kFragment + row, row});
    cases.push_back({"Auto, which the crowd effect makes Digital", kAuto, 9});

    // Neither value is 1, so a factor left out would show. Halving a float is exact, so mCollide x
    // 0.5 can still be compared without a tolerance.
    const float collide = 0.5f, ground = 0.7f;
    for (const UniformCase& c : cases) {
        Run run;
        run.material = c.material;
        run.collide = collide;
        run.ground = ground;
        RunStage(run);
        const MaterialValues& m = kMaterialTable[c.row];
        const std::vector<Piece> echoed = ReadPieces();
        // The order is that of the simulation echo, four values to a piece: mSpawn is entry 8, so
        // it is expected in piece 2, first channel. Change the shader and this list together.
        const std::pair<const char*, float> simulation[] = {
            {"mG", m.mG},           {"mTau", m.mTau},       {"mInherit", m.mInherit},
            {"mPop", m.mPop},       {"mSpin", m.mSpin},     {"mLife", m.mLife},
            {"mSizeMin", m.mSizeMin}, {"mSizeMax", m.mSizeMax}, {"mSpawn", m.mSpawn},
            {"mDrip", m.mDrip},     {"mTurb", m.mTurb},     {"mSizeBy", m.mSizeBy},
            {"mRest", m.mRest},     {"mFric", m.mFric},     {"mCollide", m.mCollide * collide},
            {"mFloor", ground},
        };
        // The four floats from x onward are read as one S0 texel, so Piece must keep them in
        // channel order. Entry 5, mLife, is the second float of piece 1, and entry 15, mFloor, the
        // fourth of piece 3.
        for (std::size_t k = 0; k < std::size(simulation); ++k)
            EXPECT_EQ((&echoed[k / 4].x)[k % 4], simulation[k].second) << c.name << ", simulation " << simulation[k].first;

        const vyrtest::FloatImage output = ReadOutput();
        const std::pair<const char*, float> composite[] = {
            {"mLife", m.mLife},         {"mStretch", m.mStretch}, {"mExpand", m.mExpand},
            {"mTwinkle", m.mTwinkle},   {"mAdditive", m.mAdditive}, {"mQuant", m.mQuant},
            {"mFlutA", m.mFlutA},       {"mFlutW", m.mFlutW},     {"mShape", static_cast<float>(m.mShape)},
        };
        // Entry k is channel k % 4 of pixel k / 4 in row 0, so mShape, entry 8, is the first
        // channel of pixel 2.
        for (std::size_t k = 0; k < std::size(composite); ++k)
            EXPECT_EQ(output.at(static_cast<int>(k / 4), 0)[k % 4], composite[k].second)
                << c.name << ", composite " << composite[k].first;
    }
}

}  // namespace
}  // namespace debristest
