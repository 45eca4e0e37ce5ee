// Feature decisions and the layout of the assembled main fragment code.
#include <gtest/gtest.h>

#include <string>

#include "effects/Qelt_Tessivaline.h"
#include "framework/FXBase.h"
#include "framework/ShaderAssembly.h"
#include "framework/shaders/EffectLibrary.h"
#include "framework/shaders/SafeMath.h"

namespace {

// Checks how the main fragment code is put together by comparing strings. The table tests send a
// source through RewriteEffectPart, or through an effect set up by SetupEffect, and compare the
// result with exact expected text. The ordering tests look up landmark strings with Find and
// compare their offsets. No state is shared, as each test builds its own effect or text.
struct EffectPartCase {
    const char* name;
    const char* source;
    const char* part;
};

// The rewrite works on plain text, not GLSL tokens: in "ii_uvx" the middle "i_uv" is replaced,
// giving "i" + "fxUV" + "x". The entry point has to be spelled exactly "void main()" to be
// renamed.
TEST(EffectPart, RenamesTheEntryPointAndRedirectsTheInputCoordinate) {
    const EffectPartCase cases[] = {
        {"entry point", "void main() { x = i_uv; }", "void fxMainVyr() { x = fxUV; }"},
        {"plain substring, no identifier boundaries", "float ii_uvx = 1.0;", "float ifxUVx = 1.0;"},
        {"adjacent occurrences", "i_uvi_uv", "fxUVfxUV"},
        {"first main only, even inside a comment", "// void main()\nvoid main() {}",
         "// void fxMainVyr()\nvoid main() {}"},
        {"differently spelled main untouched", "void main () {}", "void main () {}"},
        {"no entry point", "float f() { return 1.0; }", "float f() { return 1.0; }"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
    // which one failed.
    for (const EffectPartCase& c : cases) EXPECT_EQ(vyrfx::RewriteEffectPart(c.source), c.part) << c.name;
}

// Motion_Sens is added ahead of SetupFramework, so the parameter already exists when the framework
// is set up.
class SetupEffect : public FXBase {
public:
    SetupEffect(const std::string& source, bool make3D, bool ownMotionSens) {
        if (ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.0f, 1.0f}));
        SetupFramework(source, make3D, 9, 0);
    }
};

struct FeatureCase {
    const char* name;
    const char* source;
    bool make3D;
    bool ownMotionSens;
    // Expected start of the assembled code, not the whole of it.
    const char* defines;
};

// Generic inertia goes to 0 when the source mentions bodyVel, inertiaField or inertiaP, even in a
// comment; the name Inertia alone leaves it at 1. The other two switches follow make3D and the
// absence of the effect's own Motion_Sens.
TEST(FeatureBlock, DefinesFollowTheSourceAndSettings) {
    const FeatureCase cases[] = {
        {"this plug-in's settings", "void main() { fragColor = vec4(Inertia); }", true, false,
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"bodyVel in a comment", "// bodyVel\nvoid main() {}", true, false,
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"inertiaField", "void main() { fragColor = texture(inertiaField, i_uv); }", true, false,
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"inertiaP", "void main() { fragColor = vec4(inertiaP(i_uv), 0.0, 1.0); }", true, false,
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"make3D false", "void main() {}", false, false,
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"effect's own Motion_Sens", "void main() {}", true, true,
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"},
    };
    for (const FeatureCase& c : cases) {
        SetupEffect effect(c.source, c.make3D, c.ownMotionSens);
        const std::string& code = effect.GetMainFragmentCode();
        EXPECT_EQ(code.substr(0, std::string(c.defines).size()), c.defines) << c.name;
        // rfind with position 0 is a starts-with test. It ties the getter to the emitted define,
        // so the two cannot drift apart unnoticed.
        EXPECT_EQ(effect.GetGenericInertia(), code.rfind("#define FX_GENERIC_INERTIA 1", 0) == 0) << c.name;
    }
}

// Compares the whole block, so a line added to it has to be added here too. fxUV must be declared
// this early because the rewritten effect text uses it, and GLSL wants declarations before use.
TEST(FeatureBlock, DeclaresTheWrapperSharedNamesAfterTheDefines) {
    const std::string block = vyrfx::BuildFeatureBlock({true, true, true});
    EXPECT_EQ(block,
              "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
              "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
              "uniform float fxInertiaPre;\n");
}

// A miss is recorded but does not stop the test: npos comes back, the largest size_t, so a later
// EXPECT_LT with it on the right can still pass.
std::size_t Find(const std::string& text, const std::string& what) {
    const std::size_t pos = text.find(what);
    EXPECT_NE(pos, std::string::npos) << "missing: " << what;
    return pos;
}

// Feature block, then the safe-math block verbatim (its guards must call the real built-ins),
// then the library, the effect with its entry point renamed, and the wrapper's main last.
TEST(MainFragmentCode, PiecesComeInOrderAndOnlyTheBodyIsRewritten) {
    SetupEffect effect("void main() { fragColor = vec4(pow(i_uv.x, 2.0)); }", true, false);
    const std::string& code = effect.GetMainFragmentCode();
    // All three are true because the source names no inertia helper, make3D is true and there is
    // no own Motion_Sens.
    const std::string block = vyrfx::BuildFeatureBlock({true, true, true});
    // Stops on a mismatch, which also guarantees that the code is long enough for the next substr;
    // a start beyond the end would throw.
    ASSERT_EQ(code.substr(0, block.size()), block);
    ASSERT_EQ(code.substr(block.size(), std::string(vyrfx::kSafeMathBlock).size()), vyrfx::kSafeMathBlock);

    const std::size_t library = Find(code, "VyrFX common");
    const std::size_t effectEntry = Find(code, "void fxMainVyr() { fragColor = vec4(fxPow(fxUV.x, 2.0)); }");
    // Finds the wrapper's main only because the effect's own was renamed to fxMainVyr.
    const std::size_t wrapperEntry = Find(code, "void main()");
    EXPECT_LT(library, effectEntry);
    EXPECT_LT(effectEntry, wrapperEntry);
    // A shader stage may define main once; the + 1 steps past the match already found.
    EXPECT_EQ(code.find("void main()", wrapperEntry + 1), std::string::npos);
    // The wrapper keeps reading the quick-start coordinate.
    EXPECT_NE(code.find("fxUV = i_uv;", wrapperEntry), std::string::npos);
}

TEST(MainFragmentCode, PluginProgramPutsTheFeatureBlockRightBehindTheParameterUniforms) {
    Qelt_Tessivaline effect;
    const std::string program = effect.BuildFragmentProgramText();
    // One unbroken string pins the adjacency: a uniform emitted between Pose and the first define
    // would break the match.
    EXPECT_NE(program.find("uniform float Render_Scale;\nuniform float Pose;\n#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n"
                           "#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"),
              std::string::npos);
}

TEST(EffectLibrary, BannersFrameTheCommonPart) {
    const std::string dashes(64, '-');
    const std::string& library = vyrfx::EffectLibraryText();
    EXPECT_EQ(library.rfind("\n// " + dashes + " VyrFX common\n", 0), 0u);
    // Searching with return type and opening parenthesis targets the definition rather than a
    // call.
    const std::size_t over = Find(library, "vec4 over(");
    const std::size_t endBanner = Find(library, "// " + dashes + " end common\n");
    const std::size_t inertiaP = Find(library, "vec2 inertiaP(");
    const std::size_t rimTube3 = Find(library, "vec4 rimTube3(");
    const std::size_t make3DPM = Find(library, "vec4 make3DPM(");
    const std::size_t hudOver = Find(library, "void hudOver(");
    // Together these fix a single chain, with over inside the common part and the rest behind its
    // end banner. rimTube3 comes ahead of make3DPM, which uses it for the rim.
    EXPECT_LT(over, endBanner);
    EXPECT_LT(endBanner, inertiaP);
    EXPECT_LT(inertiaP, rimTube3);
    EXPECT_LT(rimTube3, make3DPM);
    EXPECT_LT(make3DPM, hudOver);
}

}  // namespace
