/*
 * Checks how a table built from parameter descriptions finds a parameter by name and turns a
 * NAME=VALUE setting into an index with a number or a text. All tests but the last get their table
 * from the test plug-in: the library is opened, its descriptions are moved out, and the table is
 * used after the library has closed. The last test describes a single boolean by hand. resolve()
 * returns whether the setting was understood, so the tests assert that result before they read the
 * assignment, and read the error string only after a refusal.
 */
#include "HeadlessTestSupport.h"

#include "headless/core/ParameterTable.h"
#include "headless/core/PluginLibrary.h"

using namespace headless_tests;

namespace {

// The test plug-in's parameters, with the display name an instance would give "Red".
headless::ParameterTable testPluginTable() {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    EXPECT_TRUE(library) << error;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded
    // above and an empty table returned instead of using a null pointer.
    if (!library) return {};
    auto parameters = library->describeParameters();
    // Without an instance the library leaves displayName empty; giving index 0 a second name here
    // lets the tests look it up both ways.
    parameters[0].displayName = "Red Level";
    return headless::ParameterTable(std::move(parameters));
}

}  // namespace

TEST(ParameterTable, FindsByNameDisplayNameAndIgnoringCase) {
    const auto table = testPluginTable();
    ASSERT_EQ(table.size(), 6u);
    ASSERT_TRUE(table.find("Mode"));
    EXPECT_EQ(table.find("Mode")->index, 1u);
    ASSERT_TRUE(table.find("Red Level"));
    EXPECT_EQ(table.find("Red Level")->index, 0u);
    ASSERT_TRUE(table.find("red level"));
    ASSERT_TRUE(table.find("COUNT"));
    EXPECT_EQ(table.find("COUNT")->index, 2u);
    EXPECT_FALSE(table.find("Green"));
}

TEST(ParameterTable, NumbersAreSentInTheParametersOwnUnits) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    ASSERT_TRUE(table.resolve("Count=7", assignment, error)) << error;
    EXPECT_EQ(assignment.index, 2u);
    EXPECT_FLOAT_EQ(assignment.value, 7.0f);
    EXPECT_FALSE(assignment.isText);
    // The spaces around the equals sign are dropped, and the name may be the display name.
    ASSERT_TRUE(table.resolve("Red Level = 0.75", assignment, error)) << error;
    EXPECT_EQ(assignment.index, 0u);
    EXPECT_FLOAT_EQ(assignment.value, 0.75f);
}

TEST(ParameterTable, OptionsByLabelOrIndexSendTheElementValue) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    ASSERT_TRUE(table.resolve("Mode=Copy", assignment, error)) << error;
    // What is sent is the option's own value, not its position: Copy stands at position 1 but
    // sends 20.
    EXPECT_FLOAT_EQ(assignment.value, 20.0f);
    ASSERT_TRUE(table.resolve("Mode=whole texture", assignment, error)) << error;
    EXPECT_FLOAT_EQ(assignment.value, 30.0f);
    // A number is taken as a position, so 0 picks Clear and sends 10.
    ASSERT_TRUE(table.resolve("Mode=0", assignment, error)) << error;
    EXPECT_FLOAT_EQ(assignment.value, 10.0f);
}

TEST(ParameterTable, TextParametersTakeTheTextAsIs) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    // Only the first equals sign separates name from value, so the text keeps the second one.
    ASSERT_TRUE(table.resolve("Label=a=b c", assignment, error)) << error;
    EXPECT_TRUE(assignment.isText);
    EXPECT_EQ(assignment.text, "a=b c");
}

TEST(ParameterTable, UnknownNameListsTheValidOnes) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    EXPECT_FALSE(table.resolve("Green=1", assignment, error));
    EXPECT_NE(error.find("unknown parameter \"Green\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"Red\" (shown as \"Red Level\")"), std::string::npos) << error;
    EXPECT_NE(error.find("\"Mode\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"Label\""), std::string::npos) << error;
}

TEST(ParameterTable, UnknownOptionListsTheLabels) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    EXPECT_FALSE(table.resolve("Mode=Blur", assignment, error));
    EXPECT_NE(error.find("unknown option \"Blur\""), std::string::npos) << error;
    EXPECT_NE(error.find("Clear (0), Copy (1), Whole Texture (2)"), std::string::npos) << error;
    // Three options have the positions 0 to 2, so 3 is refused like an unknown label.
    EXPECT_FALSE(table.resolve("Mode=3", assignment, error));
}

TEST(ParameterTable, MalformedSettingsAreRejected) {
    const auto table = testPluginTable();
    headless::ParameterAssignment assignment;
    std::string error;
    EXPECT_FALSE(table.resolve("Count", assignment, error));
    EXPECT_NE(error.find("NAME=VALUE"), std::string::npos) << error;
    EXPECT_FALSE(table.resolve("Count=lots", assignment, error));
    EXPECT_NE(error.find("not a number"), std::string::npos) << error;
    EXPECT_NE(error.find("range"), std::string::npos) << error;
}

TEST(ParameterTable, BooleansTakeOnOffWords) {
    headless::ParameterDescription flag;
    flag.name = "Invert";
    flag.type = FF_TYPE_BOOLEAN;
    const headless::ParameterTable table({flag});
    headless::ParameterAssignment assignment;
    std::string error;
    ASSERT_TRUE(table.resolve("Invert=on", assignment, error)) << error;
    EXPECT_FLOAT_EQ(assignment.value, 1.0f);
    // Both the name and the word are matched without regard to case.
    ASSERT_TRUE(table.resolve("invert=False", assignment, error)) << error;
    EXPECT_FLOAT_EQ(assignment.value, 0.0f);
    EXPECT_FALSE(table.resolve("Invert=maybe", assignment, error));
}
