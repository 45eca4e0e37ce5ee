// Every FFGL function code as a host sees it through the module's plugMain: identity,
// parameter queries with and without an instance, out-of-range indices, null records, and the
// lifecycle functions on a live instance.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "VyrVersion.h"

namespace {

using vyrtest::ModuleUnderTest;

// Parameter indices run from 0 to 29, so the count, 30, is also the first index that no parameter
// has. When a parameter is added, this and kOutOfRange must grow together, or the out-of-range
// rows would ask about a real parameter.
constexpr FFUInt32 kParamCount = 30;
constexpr FFUInt32 kOutOfRange = 30;
// An index like the constants after it, not a limit: the parameter at index 2 has the range 1 to
// 16 and the default 12, as NamesDefaultsAndRanges checks.
constexpr FFUInt32 kMaxBlobs = 2;
constexpr FFUInt32 kBlobSource = 0;  // option: "Motion", "Bright", "Person"
constexpr FFUInt32 kBackground = 11;  // option: "Transparent", "White", "Source"
constexpr FFUInt32 kMix = 13;
// An option with 12 elements, so its last valid element index is 11.
constexpr FFUInt32 kMaterial = 22;
constexpr FFUInt32 kPose = 29;  // option: "Box", "Network"; behind the framework's parameters

// ---------------------------------------------------------------- without an instance

struct NumberCase {
    // One query whose argument is a plain number. The answer is compared as an unsigned integer,
    // even for functions that otherwise return a pointer or a float's bits, which is how one table
    // can hold them all.
    const char* what;
    FFUInt32 code;
    FFUInt32 input;
    FFUInt32 expected;
};

// The rows run in this order on one module. Those above "initialise" are asked before the test has
// sent FF_INITIALISE_V2, those below it afterwards. Rows named "needs an instance" pass none and
// must fail; the parameter queries among the others must be answered without one.
const NumberCase kNumberCases[] = {
    {"FFGL 1 initialise", FF_INITIALISE, 0, FF_FAIL},
    {"FFGL 1 process frame", FF_PROCESS_FRAME, 0, FF_FAIL},
    {"FFGL 1 instantiate", FF_INSTANTIATE, 0, FF_FAIL},
    {"FFGL 1 de-instantiate", FF_DEINSTANTIATE, 0, FF_FAIL},
    {"FFGL 1 process frame copy", FF_PROCESS_FRAME_COPY, 0, FF_FAIL},
    {"parameter count", FF_GET_NUM_PARAMETERS, 0, kParamCount},
    {"default out of range", FF_GET_PARAMETER_DEFAULT, kOutOfRange, FF_FAIL},
    {"display text needs an instance", FF_GET_PARAMETER_DISPLAY, 0, FF_FAIL},
    {"set parameter needs an instance", FF_SET_PARAMETER, 0, FF_FAIL},
    {"get parameter needs an instance", FF_GET_PARAMETER, 0, FF_FAIL},
    {"set time supported", FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME, 1},
    {"minimum inputs", FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES, 1},
    {"maximum inputs", FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
    {"no top-left orientation", FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0},
    {"capability 4 unsupported", FF_GET_PLUGIN_CAPS, 4, 0},
    {"capability 1000 unsupported", FF_GET_PLUGIN_CAPS, 1000, 0},
    {"type of an option", FF_GET_PARAMETER_TYPE, kBlobSource, FF_TYPE_OPTION},
    {"type of a range", FF_GET_PARAMETER_TYPE, kMaxBlobs, FF_TYPE_STANDARD},
    {"type out of range", FF_GET_PARAMETER_TYPE, kOutOfRange, FF_FAIL},
    {"input status needs an instance", FF_GET_INPUT_STATUS, 0, FF_FAIL},
    {"process needs an instance", FF_PROCESS_OPENGL, 0, FF_FAIL},
    {"de-instantiate needs an instance", FF_DEINSTANTIATE_GL, 0, FF_FAIL},
    {"set time needs an instance", FF_SET_TIME, 0, FF_FAIL},
    {"connect needs an instance", FF_CONNECT, 0, FF_FAIL},
    {"disconnect needs an instance", FF_DISCONNECT, 0, FF_FAIL},
    {"resize needs an instance", FF_RESIZE, 0, FF_FAIL},
    {"element count of an option", FF_GET_NUM_PARAMETER_ELEMENTS, kBackground, 3},
    {"element count of the Material option", FF_GET_NUM_PARAMETER_ELEMENTS, kMaterial, 12},
    {"element count of a range", FF_GET_NUM_PARAMETER_ELEMENTS, kMaxBlobs, 1},
    {"element count out of range", FF_GET_NUM_PARAMETER_ELEMENTS, kOutOfRange, FF_FAIL},
    {"usage", FF_GET_PARAMETER_USAGE, kMix, 0},
    {"usage out of range", FF_GET_PARAMETER_USAGE, kOutOfRange, FF_FAIL},
    {"no short name", FF_GET_PLUGIN_SHORT_NAME, 0, 0},
    {"initialise", FF_INITIALISE_V2, 0, FF_SUCCESS},
    {"set element value needs an instance", FF_SET_PARAMETER_ELEMENT_VALUE, 0, FF_FAIL},
    {"beat needs an instance", FF_SET_BEAT_INFO, 0, FF_FAIL},
    {"host info needs an instance", FF_SET_HOST_INFO, 0, FF_FAIL},
    {"sample rate needs an instance", FF_SET_SAMPLE_RATE, 44100, FF_FAIL},
    {"no file extensions", FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, 0, 0},
    {"no file extension", FF_GET_FILE_PARAMETER_EXTENSION, 0, 0},
    {"visible", FF_GET_PARAMETER_VISIBILITY, kMix, 1},
    {"visibility out of range", FF_GET_PARAMETER_VISIBILITY, kOutOfRange, FF_FAIL},
    {"events need an instance", FF_GET_PARAMETER_EVENTS, 0, FF_FAIL},
    {"separator count", FF_GET_NUM_ELEMENT_SEPARATORS, 0, 0},
    {"separator entry", FF_GET_SEPARATOR_ELEMENT_INDEX, 0, FF_FAIL},
    {"enable capability 16", FF_ENABLE_PLUGIN_CAP, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, FF_FAIL},
    {"enable capability 5", FF_ENABLE_PLUGIN_CAP, FF_CAP_SET_TIME, FF_FAIL},
    {"display name needs an instance", FF_GET_PARAMETER_DISPLAY_NAME, 0, FF_FAIL},
    {"code 52", 52, 0, FF_FAIL},
    {"code 1000", 1000, 0, FF_FAIL},
    {"code 0xFFFFFFFF", 0xFFFFFFFFu, 0, FF_FAIL},
};

// Needs no GL context. GoogleTest builds a new fixture for each test, so the module is opened
// again every time, but RTLD_NODELETE keeps the library and its static data in memory between
// tests. The FF_DEINITIALISE sent by the destructor of ModuleUnderTest is what separates one test
// from the next.
class PlugMainWithoutInstance : public ::testing::Test {
protected:
    ModuleUnderTest module{VYR_MODULE_PATH};
    // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
    // plugMain.
    void SetUp() override { ASSERT_TRUE(module.Loaded()) << module.error; }
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message names
// the row and its function code.
TEST_F(PlugMainWithoutInstance, NumberAnswers) {
    for (const NumberCase& c : kNumberCases)
        EXPECT_EQ(module.Answer(c.code, c.input), c.expected) << c.what << " (function " << c.code << ")";
    // Function codes 24 to 30 have no row in the table, and each must be refused. The suffix in 0u
    // matters: a plain 0 converts equally well to a number and to a null address, so the choice of
    // overload would be ambiguous.
    for (FFUInt32 code = 24; code <= 30; ++code) EXPECT_EQ(module.Answer(code, 0u), FF_FAIL) << "function " << code;
}

TEST_F(PlugMainWithoutInstance, ParameterCountAnswersBeforeInitialise) {
    // A fresh library: the prototype is made by the query itself.
    module.Call(FF_DEINITIALISE, 0u);
    // The count is the first thing asked after FF_DEINITIALISE, with no FF_INITIALISE_V2 in
    // between.
    EXPECT_EQ(module.Answer(FF_GET_NUM_PARAMETERS, 0u), kParamCount);
}

TEST_F(PlugMainWithoutInstance, InformationRecordsAnswerBeforeAnyInitialise) {
    module.Call(FF_DEINITIALISE, 0u);
    // The module hands out the address of its record and the test only reads through it, so
    // nothing is freed here.
    const auto* info = static_cast<const PluginInfoStruct*>(module.Call(FF_GET_INFO, 0u).PointerValue);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The identifier is four characters with no terminator, so the length has to be given; reading
    // it as a C string would run on into the name.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "Z9T4");
    // The name is 15 characters and the field 16 bytes, so the explicit length also checks the
    // zero byte that fills the last place.
    EXPECT_EQ(std::string(info->PluginName, 16), std::string("Vyr Tessivaline\0", 16));
    EXPECT_EQ(info->PluginType, FF_EFFECT);

    const auto* extended =
        static_cast<const PluginExtendedInfoStruct*>(module.Call(FF_GET_EXTENDED_INFO, 0u).PointerValue);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->PluginMajorVersion, unsigned(VYR_VERSION_MAJOR));  // the project's version
    EXPECT_EQ(extended->PluginMinorVersion, unsigned(VYR_VERSION_MINOR));
    // EXPECT_STREQ tells a null pointer from an empty string, so both texts must be present and
    // empty.
    EXPECT_STREQ(extended->Description, "");
    EXPECT_STREQ(extended->About, "");
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);
}

TEST_F(PlugMainWithoutInstance, NamesDefaultsAndRanges) {
    // Returns the module's own pointer, which is null for an index without a parameter; the last
    // check of this group relies on that.
    auto name = [&](FFUInt32 index) { return static_cast<const char*>(module.Call(FF_GET_PARAMETER_NAME, index).PointerValue); };
    ASSERT_NE(name(0), nullptr);
    // These names have underscores, and vyrtest::SetParam is given names of this form elsewhere in
    // the tests. The display names, asked through an instance, have spaces instead: "Max_Blobs"
    // here is "Max Blobs" there.
    EXPECT_STREQ(name(0), "Blob_Source");
    EXPECT_STREQ(name(kMaxBlobs), "Max_Blobs");
    EXPECT_STREQ(name(28), "Render_Scale");
    EXPECT_STREQ(name(kPose), "Pose");
    EXPECT_EQ(name(kOutOfRange), nullptr);

    // A float answer travels as its bit pattern in the integer member. The default 12.0 arrives as
    // 0x41400000, which read as a number would be 1094713344, hence AsFloat.
    EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_DEFAULT, kMaxBlobs)), 12.0f);
    // An option's default is the index of an element given as a float: 2.0 selects "Person".
    EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_DEFAULT, kBlobSource)), 2.0f);
    EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_DEFAULT, kPose)), 0.0f);  // "Box"

    struct RangeCase {
        FFUInt32 index;
        float min, max;
    };
    // An option answers 0 to 1 however many elements it has, and so does an index without a
    // parameter, which is not an error for this function. Only the first entry spells out its
    // type, because the loop deduces the type of the list from it.
    for (RangeCase c : {RangeCase{kMaxBlobs, 1.0f, 16.0f}, {kBlobSource, 0.0f, 1.0f}, {kOutOfRange, 0.0f, 1.0f},
                        {24, 0.0f, 2.0f}}) {
        // The module writes its answer into this record. The -7 in both places matches no expected
        // bound, so a call that reports success without writing is noticed.
        GetRangeStruct range{c.index, {-7.0f, -7.0f}};
        EXPECT_EQ(module.Answer(FF_GET_RANGE, &range), FF_SUCCESS);
        EXPECT_EQ(range.range.min, c.min) << "index " << c.index;
        EXPECT_EQ(range.range.max, c.max) << "index " << c.index;
    }
    EXPECT_EQ(module.Answer(FF_GET_RANGE, nullptr), FF_FAIL);
}

TEST_F(PlugMainWithoutInstance, OptionElements) {
    // Three answers are told apart: the text of an existing element, an empty string for element 0
    // of a parameter that is not an option, and null for an element or parameter that does not
    // exist.
    auto label = [&](FFUInt32 param, FFUInt32 element) {
        const GetParameterElementNameStruct request{param, element};
        return static_cast<const char*>(module.Call(FF_GET_PARAMETER_ELEMENT_NAME, &request).PointerValue);
    };
    ASSERT_NE(label(kBlobSource, 2), nullptr);
    EXPECT_STREQ(label(kBlobSource, 2), "Person");
    EXPECT_STREQ(label(kMaterial, 11), "Digital");
    EXPECT_STREQ(label(kPose, 0), "Box");
    EXPECT_STREQ(label(kPose, 1), "Network");
    // Pose has elements 0 and 1, so 2 is the first index past its end.
    EXPECT_EQ(label(kPose, 2), nullptr);
    EXPECT_STREQ(label(kMaxBlobs, 0), "");
    EXPECT_EQ(label(kBlobSource, 3), nullptr);
    EXPECT_EQ(label(kOutOfRange, 0), nullptr);
    EXPECT_EQ(module.Call(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr);

    // Returns the whole FFMixed because the answer is either a float's bits or the integer
    // FF_FAIL, and each check below has to read it in its own way.
    auto value = [&](FFUInt32 param, FFUInt32 element) {
        const GetParameterElementValueStruct request{param, element};
        return module.Call(FF_GET_PARAMETER_ELEMENT_VALUE, &request);
    };
    // Until an instance changes it, an element's value equals its index: element 1 gives 1.0,
    // element 11 gives 11.0.
    EXPECT_EQ(ModuleUnderTest::AsFloat(value(kBlobSource, 1)), 1.0f);
    EXPECT_EQ(ModuleUnderTest::AsFloat(value(kMaterial, 11)), 11.0f);
    EXPECT_EQ(value(kBlobSource, 3).UIntValue, FF_FAIL);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_ELEMENT_VALUE, nullptr), FF_FAIL);
}

TEST_F(PlugMainWithoutInstance, ThumbnailAndGroup) {
    // The sizes start at 77 and 88 so that the zeros seen afterwards must come from the call: it
    // fails, yet still clears them.
    GetThumbnailStruct thumbnail{77, 88, nullptr};
    EXPECT_EQ(module.Answer(FF_GET_THUMBNAIL, &thumbnail), FF_FAIL);
    EXPECT_EQ(thumbnail.width, 0u);
    EXPECT_EQ(thumbnail.height, 0u);
    EXPECT_EQ(module.Answer(FF_GET_THUMBNAIL, nullptr), FF_FAIL);

    // Filled with 'x' so that the terminator found at the front is known to be written by the
    // call. An empty group name is a success, not a failure.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    GetParameterGroupStruct group{kMix, buffer, sizeof(buffer)};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_GROUP, &group), FF_SUCCESS);
    EXPECT_EQ(buffer[0], '\0');
    GetParameterGroupStruct nullBuffer{kMix, nullptr, 8};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_GROUP, &nullBuffer), FF_FAIL);
    // With a size of 0 there is no room even for the terminator of an empty name, so the call must
    // refuse instead of writing.
    GetParameterGroupStruct noRoom{kMix, buffer, 0};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_GROUP, &noRoom), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_GROUP, nullptr), FF_FAIL);
}

TEST_F(PlugMainWithoutInstance, InstantiateWithNullViewportCreatesNothing) {
    EXPECT_EQ(module.Answer(FF_INSTANTIATE_GL, nullptr), FF_FAIL);
}

TEST_F(PlugMainWithoutInstance, LogCallbackIsStoredAndNeverCalled) {
    ASSERT_NE(module.setLogCallback, nullptr);
    // Static, because a lambda that captures nothing is needed to convert to a plain function
    // pointer, and a static variable can be used without capturing it.
    static int calls = 0;
    module.setLogCallback([](const char*) { ++calls; });
    module.Call(FF_INITIALISE_V2, 0u);
    // The callback is taken back because the library stays in memory after this test. Initialising
    // is the only function run while it is set.
    module.setLogCallback(nullptr);
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------- with an instance

class PlugMainWithInstance : public vyrtest::GlTest {
protected:
    ModuleUnderTest module{VYR_MODULE_PATH};
    // Stays null when SetUp skips or stops early; TearDown depends on that.
    FFInstanceID instance = nullptr;

    // The base class goes first, since the plug-in is instantiated for GL. A skip inside the base
    // SetUp returns only from that function, so it has to be asked for here before going on.
    void SetUp() override {
        vyrtest::GlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(module.Loaded()) << module.error;
        instance = module.Instantiate(64, 36);
        ASSERT_NE(instance, nullptr);
    }
    // GoogleTest calls TearDown even after a skipped or failed SetUp, hence the null check. The
    // instance goes before the base class tears down and before the module member's destructor
    // sends FF_DEINITIALISE.
    void TearDown() override {
        if (instance) {
            EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
        }
        vyrtest::GlTest::TearDown();
    }
};

TEST_F(PlugMainWithInstance, SetAndGetParameters) {
    struct SetCase {
        const char* what;
        FFUInt32 index;
        float sent;
        float readBack;
    };
    // The cases share one instance and their order counts. A range value is stored unclamped, so
    // 40 stays 40 although the range ends at 16. The last case sends 5 to an option with elements
    // 0 to 2; as the case before left 2 there, reading 0 shows that the value was replaced and not
    // merely ignored.
    const SetCase cases[] = {
        {"range inside its bounds", kMix, 0.25f, 0.25f},
        {"range outside its bounds is kept", kMaxBlobs, 40.0f, 40.0f},
        {"option index", kBackground, 2.0f, 2.0f},
        {"option past the end becomes 0", kBackground, 5.0f, 0.0f},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(module.SetParameter(instance, c.index, c.sent), FF_SUCCESS) << c.what;
        EXPECT_EQ(module.GetParameter(instance, c.index), c.readBack) << c.what;
    }
    EXPECT_EQ(module.SetParameter(instance, kOutOfRange, 1.0f), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_SET_PARAMETER, nullptr, instance), FF_FAIL);
    // Setting an unknown index fails, but reading it gives 0, which the value alone does not tell
    // from a real setting of 0.
    EXPECT_EQ(module.GetParameter(instance, kOutOfRange), 0.0f);
    // None of the cases above sets parameter 1, so this is still the value it got at
    // instantiation.
    EXPECT_EQ(module.GetParameter(instance, 1), 0.5f) << "defaults are applied at instantiation";
}

TEST_F(PlugMainWithInstance, DisplayTextAndDisplayNames) {
    const char* text = static_cast<const char*>(module.Call(FF_GET_PARAMETER_DISPLAY, 1u, instance).PointerValue);
    ASSERT_NE(text, nullptr);
    // The value 0.5 is shown with six decimals.
    EXPECT_STREQ(text, "0.500000");
    // Failure comes back as the integer code, not as a null pointer, so this answer is read as a
    // number before anyone treats it as text.
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY, kOutOfRange, instance), FF_FAIL);

    auto displayName = [&](FFUInt32 index) {
        // Zeroed and longer than any name asked for below, so the text is always terminated when
        // it becomes a string.
        char buffer[64] = {};
        GetParameterDisplayNameStruct request{index, buffer, sizeof(buffer)};
        EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &request, instance), FF_SUCCESS);
        return std::string(buffer);
    };
    EXPECT_EQ(displayName(kMaxBlobs), "Max Blobs");
    EXPECT_EQ(displayName(kMix), "Mix");
    EXPECT_EQ(displayName(28), "Render Scale");
    EXPECT_EQ(displayName(kPose), "Pose");
    EXPECT_EQ(displayName(26), "Mask Source");
}

TEST_F(PlugMainWithInstance, DisplayNameNeverWritesPastTheBuffer) {
    // "Max Blobs" is 9 characters.
    struct BufferCase {
        const char* what;
        FFUInt32 size;
        std::string written;  // the bytes inside the buffer afterwards
    };
    // The call copies as much of the 10 bytes (9 characters and the terminator) as fits. With size
    // 12 all 10 are written and the last two stay '#'; with size 4 only "Max " is written.
    // Expected texts holding a zero byte need an explicit length, or the string would end there.
    const BufferCase cases[] = {
        {"shorter than the buffer: terminated", 12, std::string("Max Blobs\0##", 12)},
        {"exactly one byte short: terminated", 10, std::string("Max Blobs\0", 10)},
        {"as long as the buffer: no terminator", 9, "Max Blobs"},
        {"longer than the buffer: cut, no terminator", 4, "Max "},
        {"one byte", 1, "M"},
    };
    for (const BufferCase& c : cases) {
        // Larger than the largest size in the cases, 12, so at least four guard bytes always lie
        // behind the part the call may use.
        std::array<char, 16> guarded;
        guarded.fill('#');
        GetParameterDisplayNameStruct request{kMaxBlobs, guarded.data(), c.size};
        EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &request, instance), FF_SUCCESS) << c.what;
        // Built with the length, because the sizes 9, 4 and 1 leave no terminator to stop at.
        EXPECT_EQ(std::string(guarded.data(), c.size), c.written) << c.what;
        for (std::size_t i = c.size; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], '#') << c.what << " byte " << i;
    }
    char buffer[8];
    GetParameterDisplayNameStruct nullBuffer{kMaxBlobs, nullptr, 8};
    GetParameterDisplayNameStruct noRoom{kMaxBlobs, buffer, 0};
    GetParameterDisplayNameStruct outOfRange{kOutOfRange, buffer, 8};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &nullBuffer, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &noRoom, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &outOfRange, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, nullptr, instance), FF_FAIL);
}

TEST_F(PlugMainWithInstance, HostValuesAndNullRecords) {
    const double seconds = 12.5;
    const SetBeatinfoStruct beat{128.0f, 0.25f};
    const FFGLViewportStruct viewport{0, 0, 32, 18};
    const SetHostinfoStruct hostInfo{"Test Host", "1.0"};
    // A valid record whose two texts are null is accepted, unlike a null record.
    const SetHostinfoStruct nullTexts{nullptr, nullptr};
    EXPECT_EQ(module.Answer(FF_SET_TIME, &seconds, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_SET_TIME, nullptr, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_SET_BEAT_INFO, &beat, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_SET_BEAT_INFO, nullptr, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_SET_HOST_INFO, &hostInfo, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_SET_HOST_INFO, &nullTexts, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_SET_HOST_INFO, nullptr, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_SET_SAMPLE_RATE, 48000u, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_RESIZE, &viewport, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_RESIZE, nullptr, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_CONNECT, 0u, instance), FF_SUCCESS);
    EXPECT_EQ(module.Answer(FF_DISCONNECT, 0u, instance), FF_SUCCESS);
    // Asked right after FF_DISCONNECT, yet input 0 still counts as in use. The effect takes
    // exactly one input, so index 1 is already out of range.
    EXPECT_EQ(module.Answer(FF_GET_INPUT_STATUS, 0u, instance), FF_INPUT_INUSE);
    EXPECT_EQ(module.Answer(FF_GET_INPUT_STATUS, 1u, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_PROCESS_OPENGL, nullptr, instance), FF_FAIL);
}

TEST_F(PlugMainWithInstance, ElementValuesArePerInstance) {
    // Gives element 1 of the option the value 7.5 in this instance only. The same query without an
    // instance goes to the prototype and still finds 1.0.
    const SetParameterElementValueStruct change{kBackground, 1, 7.5f};
    EXPECT_EQ(module.Answer(FF_SET_PARAMETER_ELEMENT_VALUE, &change, instance), FF_SUCCESS);
    const GetParameterElementValueStruct request{kBackground, 1};
    EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_ELEMENT_VALUE, &request, instance)), 7.5f);
    EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_ELEMENT_VALUE, &request)), 1.0f)
        << "the prototype keeps its own element values";
    EXPECT_EQ(module.GetParameter(instance, kBackground), 0.0f) << "the parameter's own value is untouched";

    // The option has elements 0 to 2, so 3 is the first that does not exist.
    const SetParameterElementValueStruct pastTheEnd{kBackground, 3, 1.0f};
    EXPECT_EQ(module.Answer(FF_SET_PARAMETER_ELEMENT_VALUE, &pastTheEnd, instance), FF_FAIL);
    EXPECT_EQ(module.Answer(FF_SET_PARAMETER_ELEMENT_VALUE, nullptr, instance), FF_FAIL);
}

TEST_F(PlugMainWithInstance, ParameterEventsAreAlwaysNone) {
    // A null array is allowed here. The count starts at 5 so that the 0 read afterwards must have
    // been written by the call.
    GetParamEventsStruct pending{5, nullptr};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_EVENTS, &pending, instance), FF_SUCCESS);
    EXPECT_EQ(pending.numEvents, 0u);
    std::array<ParamEventStruct, 4> events{};
    // The second form offers room for four events and must also come back with a count of 0.
    GetParamEventsStruct copyOut{4, events.data()};
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_EVENTS, &copyOut, instance), FF_SUCCESS);
    EXPECT_EQ(copyOut.numEvents, 0u);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_EVENTS, nullptr, instance), FF_FAIL);
}

TEST_F(PlugMainWithInstance, InstanceAnswersElementAndVisibilityQueries) {
    // The same answers as in the table of queries without an instance, so a host may ask either
    // way.
    EXPECT_EQ(module.Answer(FF_GET_NUM_PARAMETER_ELEMENTS, kBackground, instance), 3u);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_VISIBILITY, kMix, instance), 1u);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_VISIBILITY, kOutOfRange, instance), FF_FAIL);
}

}  // namespace
