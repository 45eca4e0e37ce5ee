// The plug-in object's parameters as constructed: the host-visible table, display names,
// option handling and the fragment program text the layer builds around the effect's code.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "effects/Qelt_Tessivaline.h"

namespace {

// One row of the table that fixes what a host sees. The registration test compares every field
// that applies to the row's type, and the uniform test reuses the names to build the expected
// shader text, so renaming or moving a row changes both expectations.
struct ExpectedParam {
    const char* name;
    const char* displayName;
    FFUInt32 type;
    float defaultValue;
    // Compared only for FF_TYPE_STANDARD rows, as is the maximum; the 0 and 1 in option rows are
    // filler that no test looks at.
    float minimum;
    float maximum;
    // Compared only for option rows, where the position is also the element's value: "Source"
    // stands third under Background, so its value must be 2.
    std::vector<std::string> labels;
};

// The order matters, because each label's position is checked as its element value: "Water" must
// have the value 5.
const std::vector<std::string> kMaterials = {"None",    "Auto",     "Fragment", "Solid",  "Leaf Paper", "Water",
                                             "Viscous", "Gas Fire", "Light",    "Sparks", "Sand Dust",  "Digital"};

// A row's position is the parameter's index. Tests below rely on it with bare numbers: 1 is
// Threshold, 2 is Max_Blobs, and 30 is the first index past the 30 rows. Adding, removing or
// moving a row means checking those numbers too.
const ExpectedParam kExpectedParams[] = {
    {"Blob_Source", "Blob Source", FF_TYPE_OPTION, 2.0f, 0, 1, {"Motion", "Bright", "Person"}},
    {"Threshold", "Threshold", FF_TYPE_STANDARD, 0.5f, 0.02f, 0.98f, {}},
    {"Max_Blobs", "Max Blobs", FF_TYPE_STANDARD, 12.0f, 1.0f, 16.0f, {}},
    {"Blob_Smooth", "Blob Smooth", FF_TYPE_STANDARD, 0.6f, 0.0f, 1.0f, {}},
    {"Normal", "Normal", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Bump", "Bump", FF_TYPE_STANDARD, 0.3f, 0.0f, 2.0f, {}},
    {"Shine", "Shine", FF_TYPE_STANDARD, 0.4f, 0.0f, 1.0f, {}},
    {"Boxes", "Boxes", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Object_Boxes", "Object Boxes", FF_TYPE_STANDARD, 0.8f, 0.0f, 1.0f, {}},
    {"Skeleton", "Skeleton", FF_TYPE_STANDARD, 0.25f, 0.0f, 1.0f, {}},
    {"Labels", "Labels", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Background", "Background", FF_TYPE_OPTION, 0.0f, 0, 1, {"Transparent", "White", "Source"}},
    {"Volume_3D", "Volume 3D", FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, {}},
    {"Mix", "Mix", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Motion_Mode", "Motion Mode", FF_TYPE_OPTION, 0.0f, 0, 1, {"No Motion", "Motion"}},
    {"Motion", "Motion", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Motion_Sens", "Motion Sens", FF_TYPE_STANDARD, 0.6f, 0.0f, 1.0f, {}},
    {"Motion_Decay", "Motion Decay", FF_TYPE_STANDARD, 0.92f, 0.0f, 0.99f, {}},
    {"Studio_3D", "Studio 3D", FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, {}},
    {"Debris", "Debris", FF_TYPE_STANDARD, 0.35f, 0.0f, 1.0f, {}},
    {"Collide", "Collide", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Ground", "Ground", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, {}},
    {"Material", "Material", FF_TYPE_OPTION, 0.0f, 0, 1, kMaterials},
    {"Edge_Smooth", "Edge Smooth", FF_TYPE_STANDARD, 0.8f, 0.0f, 1.0f, {}},
    {"Inertia", "Inertia", FF_TYPE_STANDARD, 1.0f, 0.0f, 2.0f, {}},
    {"Scope", "Scope", FF_TYPE_OPTION, 1.0f, 0, 1, {"Full Frame", "Person"}},
    {"Mask_Source", "Mask Source", FF_TYPE_OPTION, 0.0f, 0, 1, {"Alpha (VyrAlpha)", "Luma Key"}},
    {"Luma_Key", "Luma Key", FF_TYPE_STANDARD, 0.12f, 0.0f, 1.0f, {}},
    {"Render_Scale", "Render Scale", FF_TYPE_OPTION, 0.0f, 0, 1, {"Auto", "Full", "75%", "50%"}},
    // The effect's own, behind the framework's so that their indices stay.
    {"Pose", "Pose", FF_TYPE_OPTION, 0.0f, 0, 1, {"Box", "Network"}},
};

TEST(ParameterModel, RegistersAllParametersInHostOrder) {
    Qelt_Tessivaline effect;
    // Must be fatal: the loop runs to the effect's own count, so a larger count would read past
    // the end of the table.
    ASSERT_EQ(effect.GetNumParams(), std::size(kExpectedParams));
    for (unsigned i = 0; i < effect.GetNumParams(); ++i) {
        const ExpectedParam& expected = kExpectedParams[i];
        const ParamDescription* actual = effect.GetParamDescription(i);
        SCOPED_TRACE(expected.name);
        ASSERT_NE(actual, nullptr);
        EXPECT_EQ(actual->name, expected.name);
        EXPECT_EQ(actual->displayName, expected.displayName);
        EXPECT_EQ(actual->type, expected.type);
        EXPECT_FLOAT_EQ(actual->defaultValue, expected.defaultValue);
        // The description's default and the current value are checked separately, since a fresh
        // object has to start at its defaults without a host setting them.
        EXPECT_FLOAT_EQ(effect.GetFloatParameter(i), expected.defaultValue);
        EXPECT_TRUE(actual->visible);
        EXPECT_EQ(actual->usage, FF_USAGE_STANDARD);
        EXPECT_EQ(actual->group, "");
        if (expected.type == FF_TYPE_STANDARD) {
            EXPECT_FLOAT_EQ(actual->minimum, expected.minimum);
            EXPECT_FLOAT_EQ(actual->maximum, expected.maximum);
            // A range parameter still carries one element, unnamed and with value 0. The size
            // check is fatal so that elements[0] is read only when it exists.
            ASSERT_EQ(actual->elements.size(), 1u);
            EXPECT_EQ(actual->elements[0].label, "");
            EXPECT_EQ(actual->elements[0].value, 0.0f);
        } else {
            ASSERT_EQ(actual->elements.size(), expected.labels.size());
            for (std::size_t e = 0; e < expected.labels.size(); ++e) {
                EXPECT_EQ(actual->elements[e].label, expected.labels[e]);
                EXPECT_EQ(actual->elements[e].value, static_cast<float>(e));
            }
        }
    }
    EXPECT_EQ(effect.GetAutoMaterial(), 9);
    EXPECT_TRUE(effect.GetMotionAnalysis());
    EXPECT_TRUE(effect.GetMotionReveal());
    EXPECT_TRUE(effect.GetGenericInertia());
    EXPECT_EQ(effect.GetMinInputs(), 1);
    EXPECT_EQ(effect.GetMaxInputs(), 1);
}

struct SetValueCase {
    const char* what;
    const char* param;
    float sent;
    // What GetFloatParameter answers afterwards. It may differ from the sent value although the
    // call reports FF_SUCCESS: replacing a bad option value is not a failure.
    float stored;
};

const SetValueCase kSetValueCases[] = {
    {"option index inside the list is kept", "Background", 2.0f, 2.0f},
    {"option fraction keeps its value and picks the truncated element", "Background", 1.7f, 1.7f},
    {"option past the end becomes element 0", "Background", 5.0f, 0.0f},
    {"option at exactly the element count becomes element 0", "Background", 3.0f, 0.0f},
    {"negative option below -1 becomes element 0", "Background", -1.5f, 0.0f},
    {"option NaN becomes element 0", "Background", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    {"option infinity becomes element 0", "Background", std::numeric_limits<float>::infinity(), 0.0f},
    {"option beyond int range becomes element 0", "Material", 3.0e9f, 0.0f},
    {"range value outside its range is kept", "Max_Blobs", 40.0f, 40.0f},
    {"range value below its range is kept", "Threshold", -3.0f, -3.0f},
};

TEST(ParameterModel, SetValueTable) {
    for (const SetValueCase& c : kSetValueCases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no value stored by an earlier row can make a later
        // one pass.
        Qelt_Tessivaline effect;
        // The search has no upper bound, so a case must name a registered parameter exactly;
        // "Background" is found at 11.
        unsigned index = 0;
        while (effect.GetParamDescription(index)->name != c.param) ++index;
        ASSERT_EQ(effect.SetFloatParameter(index, c.sent), FF_SUCCESS);
        EXPECT_EQ(effect.GetFloatParameter(index), c.stored);
    }
}

TEST(ParameterModel, IndexPastTheEndFails) {
    Qelt_Tessivaline effect;
    EXPECT_EQ(effect.SetFloatParameter(30, 1.0f), FF_FAIL);
    // The answer for a bad index is 0, which is also a valid value, so a caller can't recognise
    // the error from it.
    EXPECT_EQ(effect.GetFloatParameter(30), 0.0f);
    EXPECT_EQ(effect.GetParameterDisplay(30), nullptr);
}

TEST(ParameterModel, DisplayTextPrintsTheValueWithPercentF) {
    Qelt_Tessivaline effect;
    EXPECT_STREQ(effect.GetParameterDisplay(1), "0.500000");
    // 12.25 has an exact float representation, so the six decimals are predictable, and the
    // fraction shows that the value isn't rounded to a whole number.
    effect.SetFloatParameter(2, 12.25f);
    EXPECT_STREQ(effect.GetParameterDisplay(2), "12.250000");
}

TEST(ParameterModel, FindParamIsExactAndCaseSensitive) {
    Qelt_Tessivaline effect;
    ASSERT_NE(effect.FindParam("Motion_Sens"), nullptr);
    EXPECT_EQ(effect.FindParam("motion_sens"), nullptr);
    EXPECT_EQ(effect.FindParam("Motion_Sen"), nullptr);
    // This is the display name; only the name with the underscore finds the parameter.
    EXPECT_EQ(effect.FindParam("Motion Sens"), nullptr);
    // The fallback of -1 lies outside Luma_Key's range of 0 to 1, so it can't be mistaken for the
    // parameter's default.
    EXPECT_FLOAT_EQ(effect.ParamValueOr("Luma_Key", -1.0f), 0.12f);
    EXPECT_FLOAT_EQ(effect.ParamValueOr("No_Such", -1.0f), -1.0f);
}

// Reads in binary mode so that line endings arrive unchanged for the byte comparison. A file that
// can't be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(FragmentProgramText, HeaderMatchesTheFixtureByteForByte) {
    const std::string fixture = readFile(std::string(VYR_TEST_FIXTURES) + "/effect_fragment_header.glsl");
    // Without this check a missing fixture would pass, because the empty prefix of any text equals
    // an empty fixture.
    ASSERT_FALSE(fixture.empty());
    Qelt_Tessivaline effect;
    const std::string text = effect.BuildFragmentProgramText();
    ASSERT_GE(text.size(), fixture.size());
    EXPECT_EQ(text.substr(0, fixture.size()), fixture);
}

TEST(FragmentProgramText, ParameterUniformsFollowInHostOrderThenTheEffectCode) {
    Qelt_Tessivaline effect;
    std::string expectedBlock;
    // Options are declared as float uniforms too, just like range parameters.
    for (const ExpectedParam& param : kExpectedParams) expectedBlock += std::string("uniform float ") + param.name + ";\n";
    EXPECT_EQ(effect.BuildParamUniformBlock(), expectedBlock);

    const std::string text = effect.BuildFragmentProgramText();
    const std::string header = std::string(ffglqs::Plugin::kFragmentHeader) + ffglqs::Effect::kFragmentAddition;
    // Comparing the whole text also rules out anything extra between the four pieces or after
    // them.
    EXPECT_EQ(text, header + expectedBlock + effect.GetMainFragmentCode());
    // The first uniform line follows the tab the input declarations leave behind.
    EXPECT_NE(text.find("\n\tuniform float Blob_Source;\nuniform float Threshold;\n"), std::string::npos);
    EXPECT_NE(text.find("uniform float Render_Scale;\n"), std::string::npos);
}

TEST(VertexShaderText, ScalesTheQuadCoordinateIntoTheUsedArea) {
    // Whitespace counts in this comparison. The shader multiplies the coordinate by maxUV: with
    // maxUV (0.5, 0.75), the quad's corner (1, 1) samples at (0.5, 0.75), the edge of the used
    // part of the texture.
    const std::string expected =
        "\n\t\t#version 410 core\n\t\tuniform vec2 maxUV;\n\n\t\tlayout( location = 0 ) in vec4 vPosition;\n"
        "\t\tlayout( location = 1 ) in vec2 vUV;\n\n\t\tout vec2 i_uv;\n\n\t\tvoid main()\n\t\t{\n"
        "\t\t\tgl_Position = vPosition;\n\t\t\ti_uv = vUV * maxUV;\n\t\t}\n\t";
    Qelt_Tessivaline effect;
    EXPECT_EQ(effect.GetVertexShaderCode(), expected);
}

}  // namespace
