// The ten material presets, value by value, and the choice of row from "Material".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DebrisHarness.h"
#include "framework/DebrisPresets.h"

namespace {

using vyrfx::DebrisPreset;

struct PresetColumn {
    const char* uniform;
    float DebrisPreset::*member;
    float values[10];  // Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital
};

TEST(DebrisPresets, EveryValueOfTheTable) {
    const PresetColumn columns[] = {
        {"mG", &DebrisPreset::mG, {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0, 2.2f, 4.9f, 3}},
        {"mTau", &DebrisPreset::mTau, {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
        {"mInherit", &DebrisPreset::mInherit, {2, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1}},
        {"mPop", &DebrisPreset::mPop, {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
        {"mSpin", &DebrisPreset::mSpin, {3.5f, 6, 1.5f, 0, 0, 0.8f, 0, 0, 0, 0}},
        {"mFlutA", &DebrisPreset::mFlutA, {0, 0, 0.28f, 0, 0, 0, 0, 0, 0, 0}},
        {"mFlutW", &DebrisPreset::mFlutW, {0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"mStretch", &DebrisPreset::mStretch, {0, 0, 0, 0.12f, 0.25f, 0, 0, 0.35f, 0.05f, 0}},
        {"mExpand", &DebrisPreset::mExpand, {0, 0, 0, 0, 0, 2.2f, 0, 0, 0, 0}},
        {"mTwinkle", &DebrisPreset::mTwinkle, {0, 0, 0, 0, 0, 0, 1, 0.3f, 0, 0}},
        {"mAdditive", &DebrisPreset::mAdditive, {0, 0, 0, 0, 0, 0.5f, 1, 1, 0, 0}},
        {"mLife", &DebrisPreset::mLife, {1.8f, 2.2f, 3, 1.4f, 1.6f, 2, 1, 0.9f, 1.6f, 1.2f}},
        {"mSizeMin", &DebrisPreset::mSizeMin, {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
        {"mSizeMax", &DebrisPreset::mSizeMax, {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
        {"mSpawn", &DebrisPreset::mSpawn, {1, 1, 1, 2.2f, 1, 1.2f, 1.6f, 2, 3, 1.2f}},
        {"mDrip", &DebrisPreset::mDrip, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"mQuant", &DebrisPreset::mQuant, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"mTurb", &DebrisPreset::mTurb, {0, 0, 0, 0, 0, 0.25f, 0.05f, 0, 0.02f, 0}},
        {"mSizeBy", &DebrisPreset::mSizeBy, {0.3f, 1, 0.5f, -1, -0.5f, 1, 0, -0.3f, 0, 0.5f}},
        {"mRest", &DebrisPreset::mRest, {0.25f, 0.45f, 0.1f, 0.05f, 0, 0, 0, 0.5f, 0.2f, 0.3f}},
        {"mFric", &DebrisPreset::mFric, {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0, 0.2f, 0.5f, 0.3f}},
        {"mCollide", &DebrisPreset::mCollide, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
    };
    const std::int32_t shapes[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(vyrfx::kDebrisPresetCount, 10);
    EXPECT_EQ(sizeof(columns) / sizeof(columns[0]) + 1, 23u) << "22 float uniforms and mShape";
    for (const PresetColumn& column : columns)
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(vyrfx::kDebrisPresets[row].*column.member, column.values[row]) << column.uniform << " row " << row;
    for (int row = 0; row < 10; ++row) EXPECT_EQ(vyrfx::kDebrisPresets[row].mShape, shapes[row]) << "row " << row;
}

struct RowCase {
    const char* what;
    float material;
    int autoMaterial;
    int row;
};

TEST(DebrisPresets, RowFromMaterial) {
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
    EXPECT_EQ(vyrfx::MaterialOption(0.4f), vyrfx::kMaterialNone);
    EXPECT_EQ(vyrfx::MaterialOption(0.6f), vyrfx::kMaterialAuto);
}

TEST(DebrisPresets, SettingsFallBackWhenAParameterIsMissing) {
    const vyrfx::DebrisSettings settings = vyrfx::ReadDebrisSettings([](const char*, float fallback) { return fallback; });
    EXPECT_EQ(settings.amount, 0.0f);
    EXPECT_EQ(settings.material, 0.0f);
    EXPECT_EQ(settings.collide, 1.0f);
    EXPECT_EQ(settings.ground, 1.0f);
    EXPECT_EQ(settings.inertia, 1.0f);
}

}  // namespace
