// The ten debris materials: the values that make pieces of "Fragment", "Solid", "Leaf Paper",
// "Water", "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust" and "Digital" fly, collide,
// live and look the way they do, and the rule that turns the "Material" option into a row.
// Each value reaches the debris programs as the uniform of the same name.
#pragma once

#include <cstdint>

namespace vyrfx {

struct DebrisPreset {
    float mG;         // gravity, picture heights per s^2 downward; 0 <= mG < 0.5 is a light piece, < 0 rises
    float mTau;       // drag time constant (s) toward the terminal velocity
    float mInherit;   // share of the body's velocity a piece takes at birth
    float mPop;       // outward launch speed off the body's surface
    float mSpin;      // spin rate scale
    float mFlutA;     // flutter (falling-leaf sway) amplitude
    float mFlutW;     // flutter angular frequency
    float mStretch;   // elongation along the direction of travel
    float mExpand;    // growth over life
    float mTwinkle;   // brightness flicker
    float mAdditive;  // glow share of a gas cloud
    float mLife;      // lifetime (s)
    float mSizeMin;   // smallest half-extent (picture heights)
    float mSizeMax;   // largest half-extent (picture heights)
    float mSpawn;     // spawn-rate multiplier
    float mDrip;      // dripping from a slow body's underside when positive
    float mQuant;     // pixel-snapped placement above 0.5
    float mTurb;      // random-walk strength
    std::int32_t mShape;  // 0 fragment, 1 polygon, 2 leaf, 3 droplet, 4 gas, 5 light, 6 spark, 7 grain, 8 digital
    float mSizeBy;    // violent launches give bigger (positive) or smaller (negative) pieces
    float mRest;      // restitution
    float mFric;      // friction
    float mCollide;   // collision strength (scaled by "Collide")
};

constexpr int kDebrisPresetCount = 10;

// Row 0 "Fragment" ... row 9 "Digital".
extern const DebrisPreset kDebrisPresets[kDebrisPresetCount];

// "Material" option values: 0 "None" (no debris), 1 "Auto", 2.. the rows in order.
constexpr int kMaterialNone = 0;
constexpr int kMaterialAuto = 1;
constexpr int kFirstMaterialRow = 2;

// The "Material" value rounded to the nearest option (a value that is not finite counts as "None").
int MaterialOption(float materialValue);
// The preset row for a "Material" value: "Auto" takes `autoMaterial`, the others their own
// row; always within 0..9.
int DebrisPresetRow(float materialValue, int autoMaterial);
const DebrisPreset& DebrisPresetFor(float materialValue, int autoMaterial);

}  // namespace vyrfx
