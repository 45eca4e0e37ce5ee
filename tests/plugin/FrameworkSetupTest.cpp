// The framework's registration step: which parameters it adds behind an effect's own, their
// host indices and defaults, the display names, and the flags it fixes.
#include <gtest/gtest.h>

#include "framework/FXBase.h"

namespace {

// Constructs small effects and checks what SetupFramework leaves behind: the parameter list, the
// defaults and the fixed flags. ProbeEffect does all its registration in the constructor, so each
// case builds a new object and then reads it through getters. Parameters are looked up by name
// with IndexOf, because their indices depend on what the effect added first and on what the
// framework left out.
class ProbeEffect : public FXBase {
public:
    ProbeEffect(bool withOwnMotionSens, const std::string& source, bool make3D, int autoMaterialIndex,
                int maskDefault) {
        // Has to run before SetupFramework, which drops its motion parameters when it finds a
        // Motion_Sens already there. It also puts the effect's own parameter at index 0.
        if (withOwnMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.3f, {0.0f, 1.0f}));
        SetupFramework(source, make3D, autoMaterialIndex, maskDefault);
    }
    int IndexOf(const std::string& name) const {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (GetParamDescription(i)->name == name) return static_cast<int>(i);
        // A name missing from both effects still fails the index shift test, since -1 is then
        // compared with -2.
        return -1;
    }
};

// Contains neither bodyVel nor inertiaField, so it counts as a source that needs the generic
// inertia.
const char* const kPlainSource = "void main() { fragColor = texture(inputTexture, i_uv); }";

TEST(FrameworkSetup, EffectWithoutParametersGetsAllFifteen) {
    ProbeEffect effect(false, kPlainSource, true, 9, 0);
    ASSERT_EQ(effect.GetNumParams(), 15u);
    EXPECT_EQ(effect.IndexOf("Motion_Mode"), 0);
    EXPECT_EQ(effect.IndexOf("Render_Scale"), 14);
    EXPECT_TRUE(effect.GetMotionReveal());
    EXPECT_TRUE(effect.GetMotionAnalysis());
}

TEST(FrameworkSetup, OwnMotionSensSuppressesTheMotionParameters) {
    ProbeEffect effect(true, kPlainSource, true, 9, 0);
    // The effect's own parameter plus the framework's fifteen less its four motion ones: 1 + 11 =
    // 12.
    EXPECT_EQ(effect.GetNumParams(), 1u + 11u);
    EXPECT_EQ(effect.IndexOf("Motion_Mode"), -1);
    EXPECT_EQ(effect.IndexOf("Motion"), -1);
    EXPECT_EQ(effect.IndexOf("Motion_Decay"), -1);
    EXPECT_FALSE(effect.GetMotionReveal());
    EXPECT_FALSE(effect.GetMotionAnalysis());  // left as the effect had it
    EXPECT_EQ(effect.GetParamDescription(0)->displayName, "Motion Sens");
}

TEST(FrameworkSetup, WithoutStudio3DLaterIndicesShiftDownByOne) {
    ProbeEffect with3D(false, kPlainSource, true, 9, 0);
    ProbeEffect without3D(false, kPlainSource, false, 9, 0);
    EXPECT_EQ(without3D.IndexOf("Studio_3D"), -1);
    // Debris comes directly behind Studio_3D and Render_Scale is last, so a gap at either end
    // shows: Render_Scale moves from 14 to 13.
    for (const char* name : {"Debris", "Material", "Scope", "Render_Scale"})
        EXPECT_EQ(without3D.IndexOf(name), with3D.IndexOf(name) - 1) << name;
}

struct AutoMaterialCase {
    int given;
    int stored;
};

TEST(FrameworkSetup, AutoMaterialIsClampedToTheMaterialRows) {
    for (AutoMaterialCase c : {AutoMaterialCase{-3, 0}, {0, 0}, {4, 4}, {9, 9}, {12, 9}}) {
        ProbeEffect effect(false, kPlainSource, true, c.given, 0);
        EXPECT_EQ(effect.GetAutoMaterial(), c.stored) << "given " << c.given;
    }
}

struct MaskDefaultCase {
    int maskDefault;
    float scope;
    float maskSource;
};

TEST(FrameworkSetup, MaskDefaultChoosesScopeAndMaskSource) {
    // 0 gives Scope Person with the alpha mask, 1 gives Person with the luma key, and 2 gives Full
    // Frame, where Mask_Source stays at 0.
    for (MaskDefaultCase c : {MaskDefaultCase{0, 1.0f, 0.0f}, {1, 1.0f, 1.0f}, {2, 0.0f, 0.0f}}) {
        ProbeEffect effect(false, kPlainSource, true, 9, c.maskDefault);
        SCOPED_TRACE(c.maskDefault);
        EXPECT_EQ(effect.GetParamDescription(effect.IndexOf("Scope"))->defaultValue, c.scope);
        EXPECT_EQ(effect.GetParamDescription(effect.IndexOf("Mask_Source"))->defaultValue, c.maskSource);
    }
}

struct InertiaCase {
    const char* what;
    const char* source;
    bool generic;
};

TEST(FrameworkSetup, GenericInertiaOnlyWithoutBodyVelOrInertiaInTheSource) {
    // The rule is a plain, case-sensitive text search that does not skip comments. That is why a
    // commented bodyVel switches generic inertia off, while `Inertia` does not match inertiaField.
    const InertiaCase cases[] = {
        {"plain source", kPlainSource, true},
        {"the Inertia uniform does not count", "void main() { float k = Inertia; }", true},
        {"bodyVel in a comment counts", "// bodyVel\nvoid main() {}", false},
        {"inertiaField counts", "void main() { vec4 v = texture(inertiaField, i_uv); }", false},
    };
    for (const InertiaCase& c : cases) {
        ProbeEffect effect(false, c.source, true, 9, 0);
        EXPECT_EQ(effect.GetGenericInertia(), c.generic) << c.what;
    }
}

}  // namespace
