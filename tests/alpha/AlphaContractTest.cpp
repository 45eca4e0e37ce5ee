// Vyr Alpha's contract with a host, through its built module and raw plugMain: who it says it is,
// its parameter table, null records refused, two instances that draw alike, sizes that change
// every frame or make no sense, the host's GL state handed back, nothing left behind when an
// instance goes and nothing made once frames are steady.
//
// Index
// [SECTION] Identity and parameters
// [SECTION] Null records
// [SECTION] Frames at any size
// [SECTION] GL state and objects
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "PictureChecks.h"
#include "headless/core/GlStateSnapshot.h"
#include "VyrVersion.h"

namespace {

using vyrtest::ModuleUnderTest;
using namespace vyrtest::alpha;

// Drives the built module and checks its replies: first the identity and parameter queries, then
// calls with missing records, then drawn frames, and last the host's GL state and object counts.
// In the drawing tests a photograph is resampled to the wanted size, uploaded as a texture and run
// through one or two instances. What comes out is read back, or the state around it is compared.
// Instances end with their scope, while input textures and framebuffers are released by hand. The
// last three tests share one list of settings, so its order matters to each of them.
const std::string kMessi = std::string(VYR_OPENCV_SAMPLES) + "/messi5.jpg";

// Adds nothing to its base; a type of its own gives these tests their own suite name in gtest.
class AlphaContract : public AlphaModuleTest {};

// A picture of a person at width x height, nearest-sampled from messi5.jpg.
Picture PersonPicture(std::uint32_t width, std::uint32_t height) {
    std::string error;
    const Picture photo = LoadPicture(kMessi, error);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // After a failed load the test goes on with the plain picture below.
    EXPECT_TRUE(error.empty()) << error;
    // Filled with 255, so a photograph that did not load leaves an opaque white picture of the
    // full size and the upload still gets width * height * 4 bytes. The cast comes first so that
    // the whole product is computed as size_t.
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    if (photo.rgba.empty()) return picture;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Integer division rounds down, so the sample stays inside the photograph: for one 500
            // pixels wide drawn at width 64, x = 63 gives 63 * 500 / 64 = 492.
            const std::uint32_t sx = x * photo.width / width, sy = y * photo.height / height;
            std::memcpy(&picture.rgba[(static_cast<std::size_t>(y) * width + x) * 4],
                        &photo.rgba[(static_cast<std::size_t>(sy) * photo.width + sx) * 4], 4);
        }
    return picture;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Identity and parameters
// ---------------------------------------------------------------------------------------------

TEST_F(AlphaContract, SaysWhoItIs) {
    const auto* info = static_cast<const PluginInfoStruct*>(module.Call(FF_GET_INFO, 0u).PointerValue);
    ASSERT_NE(info, nullptr);
    // The identifier and the name are fixed arrays of 4 and 16 bytes with no promised terminator,
    // so the lengths are given. The name is compared with its padding: 9 letters and spaces, then
    // 7 zeros.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "Z9VA");
    EXPECT_EQ(std::string(info->PluginName, 16), std::string("Vyr Alpha\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(info->PluginType, FF_EFFECT);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    const auto* extended =
        static_cast<const PluginExtendedInfoStruct*>(module.Call(FF_GET_EXTENDED_INFO, 0u).PointerValue);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->PluginMajorVersion, unsigned(VYR_VERSION_MAJOR));  // the project's version
    EXPECT_EQ(extended->PluginMinorVersion, unsigned(VYR_VERSION_MINOR));

    struct Answer {
        const char* what;
        FFUInt32 code, input, expected;
    };
    // A minimum and a maximum of 1 together mean exactly one input. The parameter count takes no
    // input value, hence the 0.
    const Answer answers[] = {
        {"one input at least", FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES, 1},
        {"one input at most", FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
        {"takes the host's time", FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME, 1},
        {"eight parameters", FF_GET_NUM_PARAMETERS, 0, kParamCount},
    };
    for (const Answer& a : answers) EXPECT_EQ(module.Answer(a.code, a.input), a.expected) << a.what;
}

// The type decides which fields are compared: an option row's 0, 0 range is never looked at, nor
// are the empty labels of the other rows.
struct ParameterRow {
    FFUInt32 index;
    const char* name;
    const char* displayName;
    FFUInt32 type;
    // For an option this is the value of an element, which the table test requires to equal its
    // index: Mode's 3.0 is "Auto", the fourth label.
    float defaultValue;
    float minimum, maximum;           // standard and event parameters
    std::vector<const char*> labels;  // options
};

// Rows are looked up by their index, not by their place here. A parameter without a row goes
// unchecked, so a new one needs its row as well as a larger kParamCount.
const ParameterRow kParameters[] = {
    {kMode, "Mode", "Mode", FF_TYPE_OPTION, 3.0f, 0, 0, {"Person", "Background", "Person + Background", "Auto"}},
    {kThreshold, "Threshold", "Threshold", FF_TYPE_STANDARD, 0.5f, 0.0f, 1.0f, {}},
    {kSoftness, "Softness", "Softness", FF_TYPE_STANDARD, 0.2f, 0.0f, 1.0f, {}},
    {kGrow, "Grow", "Grow", FF_TYPE_STANDARD, 0.0f, -1.0f, 1.0f, {}},
    {kSmoothTime, "Smooth_Time", "Smooth Time", FF_TYPE_STANDARD, 0.1f, 0.0f, 1.0f, {}},
    {kLearnRate, "Learn_Rate", "Learn Rate", FF_TYPE_STANDARD, 0.2f, 0.0f, 1.0f, {}},
    {kRelearn, "Relearn", "Relearn", FF_TYPE_EVENT, 0.0f, 0.0f, 1.0f, {}},
    {kView, "View", "View", FF_TYPE_OPTION, 0.0f, 0, 0, {"Output", "Matte"}},
};

TEST_F(AlphaContract, ParameterTable) {
    AlphaInstance instance(module, 64, 36);
    ASSERT_TRUE(instance.Started());
    for (const ParameterRow& row : kParameters) {
        SCOPED_TRACE(row.name);
        const char* name = static_cast<const char*>(module.Call(FF_GET_PARAMETER_NAME, row.index).PointerValue);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, row.name);
        char displayName[64] = {};
        // Here the module writes into the caller's buffer, whose size goes with the request; the
        // plain name above comes back as a pointer instead.
        GetParameterDisplayNameStruct request{row.index, displayName, sizeof(displayName)};
        EXPECT_EQ(module.Answer(FF_GET_PARAMETER_DISPLAY_NAME, &request, instance.Id()), FF_SUCCESS);
        EXPECT_STREQ(displayName, row.displayName);
        EXPECT_EQ(module.Answer(FF_GET_PARAMETER_TYPE, row.index), row.type);
        // Exact comparison is right even for 0.1f and 0.2f: both sides should hold the same float,
        // with no arithmetic between.
        EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_DEFAULT, row.index)), row.defaultValue);
        EXPECT_EQ(module.GetParameter(instance.Id(), row.index), row.defaultValue) << "an instance starts at the default";
        if (row.type == FF_TYPE_OPTION) {
            EXPECT_EQ(module.Answer(FF_GET_NUM_PARAMETER_ELEMENTS, row.index), row.labels.size());
            for (FFUInt32 element = 0; element < row.labels.size(); ++element) {
                const GetParameterElementNameStruct label{row.index, element};
                const char* text =
                    static_cast<const char*>(module.Call(FF_GET_PARAMETER_ELEMENT_NAME, &label).PointerValue);
                ASSERT_NE(text, nullptr) << "element " << element;
                EXPECT_STREQ(text, row.labels[element]);
                const GetParameterElementValueStruct value{row.index, element};
                EXPECT_EQ(ModuleUnderTest::AsFloat(module.Call(FF_GET_PARAMETER_ELEMENT_VALUE, &value)),
                          static_cast<float>(element));
            }
            // The first index after the last label, 4 for Mode and 2 for View, must give a null
            // pointer and not some stray text.
            const GetParameterElementNameStruct pastTheEnd{row.index, static_cast<FFUInt32>(row.labels.size())};
            EXPECT_EQ(module.Call(FF_GET_PARAMETER_ELEMENT_NAME, &pastTheEnd).PointerValue, nullptr);
        } else {
            // -7 is neither a minimum nor a maximum in the table, so a call that reports success
            // without writing the range fails the two checks below.
            GetRangeStruct range{row.index, {-7.0f, -7.0f}};
            EXPECT_EQ(module.Answer(FF_GET_RANGE, &range), FF_SUCCESS);
            EXPECT_EQ(range.range.min, row.minimum);
            EXPECT_EQ(range.range.max, row.maximum);
        }
    }
    // The first index past the table. A query answered by pointer refuses with null, one answered
    // by number with FF_FAIL.
    EXPECT_EQ(module.Call(FF_GET_PARAMETER_NAME, kParamCount).PointerValue, nullptr);
    EXPECT_EQ(module.Answer(FF_GET_PARAMETER_TYPE, kParamCount), FF_FAIL);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Null records
// ---------------------------------------------------------------------------------------------

TEST_F(AlphaContract, NullRecordsAreRefused) {
    // The cases marked withInstance get this live instance, so the null record is the only thing
    // wrong with their call.
    AlphaInstance instance(module, 64, 36);
    ASSERT_TRUE(instance.Started());
    struct NullCase {
        const char* what;
        FFUInt32 code;
        bool withInstance;
    };
    const NullCase cases[] = {
        {"instantiate", FF_INSTANTIATE_GL, false},
        {"range", FF_GET_RANGE, false},
        {"element value", FF_GET_PARAMETER_ELEMENT_VALUE, false},
        {"group", FF_GET_PARAMETER_GROUP, false},
        {"thumbnail", FF_GET_THUMBNAIL, false},
        {"frame", FF_PROCESS_OPENGL, true},
        {"set parameter", FF_SET_PARAMETER, true},
        {"set element value", FF_SET_PARAMETER_ELEMENT_VALUE, true},
        {"display name", FF_GET_PARAMETER_DISPLAY_NAME, true},
        {"time", FF_SET_TIME, true},
        {"beat", FF_SET_BEAT_INFO, true},
        {"host info", FF_SET_HOST_INFO, true},
        {"resize", FF_RESIZE, true},
        {"parameter events", FF_GET_PARAMETER_EVENTS, true},
    };
    for (const NullCase& c : cases)
        EXPECT_EQ(module.Answer(c.code, nullptr, c.withInstance ? instance.Id() : nullptr), FF_FAIL) << c.what;
    // Kept out of the table because this call answers with a pointer, so its refusal is null and
    // not FF_FAIL.
    EXPECT_EQ(module.Call(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr) << "element name";

    // A frame record whose input list, input or texture is missing.
    headless::InputTexture input = Upload(PersonPicture(64, 36));
    // A copy of a valid record, so that the zero handle is its only fault.
    FFGLTextureStruct blank = input.record();
    blank.Handle = 0;
    FFGLTextureStruct* noTexture[] = {&blank};
    FFGLTextureStruct* noInput[] = {nullptr};
    // In order: one input promised but no list, a list whose entry is null, an entry with no
    // texture, and no inputs at all.
    ProcessOpenGLStruct frames[] = {{1, nullptr, 0}, {1, noInput, 0}, {1, noTexture, 0}, {0, nullptr, 0}};
    for (ProcessOpenGLStruct& frame : frames)
        EXPECT_EQ(module.Answer(FF_PROCESS_OPENGL, &frame, instance.Id()), FF_FAIL);
    input.release();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Frames at any size
// ---------------------------------------------------------------------------------------------

TEST_F(AlphaContract, TwoInstancesSideBySideDrawAlike) {
    const Picture picture = PersonPicture(160, 100);
    headless::InputTexture input = Upload(picture);
    // Same size and, below, the same mode before the first frame, so any difference in the
    // pictures comes from one instance disturbing the other.
    AlphaInstance first(module, 160, 100), second(module, 160, 100);
    ASSERT_TRUE(first.Started() && second.Started());
    for (const AlphaInstance* instance : {&first, &second}) instance->Set(kMode, kPersonAndBackground);
    // Frames in turn, so that one instance's frame runs between two of the other's.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(first.Run(input), FF_SUCCESS);
        ASSERT_EQ(second.Run(input), FF_SUCCESS);
    }
    const vyrtest::FloatImage a = first.Read(), b = second.Read();
    // Compared without tolerance, since both instances get the same input and the same number of
    // frames.
    EXPECT_EQ(a.pixels, b.pixels);
    // Without this, two empty pictures would pass as alike. Checking one is enough once they are
    // equal.
    EXPECT_GT(Count(AlphaAbove(a)), 0u) << "the photograph's player is in both";
    input.release();
}

// A single instance lives through all the steps, so whatever it keeps from one size is still there
// when the next arrives.
TEST_F(AlphaContract, ResizeStorm) {
    AlphaInstance instance(module, 64, 36);
    ASSERT_TRUE(instance.Started());
    instance.Set(kMode, kPersonAndBackground);
    struct Step {
        std::uint32_t viewportWidth, viewportHeight;
        // The hardware size is that of the whole texture, the input size the part holding the
        // picture: 300x100 in 304x112 leaves 4 columns and 12 rows of padding.
        std::uint32_t inputWidth, inputHeight, hardwareWidth, hardwareHeight;
    };
    // Viewports and inputs of unrelated sizes, padded and not, landscape, portrait and square
    // (the network changes with the aspect), back to the first.
    const Step steps[] = {
        {64, 36, 64, 36, 64, 36},     {160, 90, 300, 100, 304, 112}, {90, 160, 90, 160, 96, 160},
        {1, 200, 33, 17, 48, 32},     {200, 1, 1, 1, 1, 1},          {320, 320, 400, 400, 512, 512},
        {17, 13, 640, 360, 640, 368}, {64, 36, 64, 36, 64, 36},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.viewportWidth << "x" << step.viewportHeight << " from "
                                          << step.inputWidth << "x" << step.inputHeight);
        const FFGLViewportStruct viewport{0, 0, step.viewportWidth, step.viewportHeight};
        // The new size is announced before the first frame drawn at it, and a refusal ends the
        // test, as later frames would not match their viewport.
        ASSERT_EQ(module.Answer(FF_RESIZE, &viewport, instance.Id()), FF_SUCCESS);
        headless::InputTexture input(PersonPicture(step.inputWidth, step.inputHeight).rgba, step.inputWidth,
                                     step.inputHeight, step.hardwareWidth, step.hardwareHeight);
        // Float storage keeps values that an 8-bit target would clamp, so the check on the pixels
        // can still see them.
        headless::HostFramebuffer output(step.viewportWidth, step.viewportHeight,
                                         headless::HostFramebuffer::Format::RGBA32F);
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(module.RunFrame(instance.Id(), input, output, instance.Seconds() + frame / 30.0), FF_SUCCESS);
        // Asked at every step, so that an error is reported under the sizes that caused it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(vyrtest::ValidPremultiplied(output.readFloat()));
        input.release();
        output.release();
    }
}

TEST_F(AlphaContract, OddSizesDrawFinitePictures) {
    struct SizeCase {
        std::uint32_t width, height;
    };
    // All sides are odd, so halving one leaves a remainder: 1921 / 2 is 960 and 1 over. The last
    // size is one pixel past 1920x1080 each way.
    const SizeCase sizes[] = {{1, 1}, {3, 5}, {1921, 1081}};
    for (const SizeCase& size : sizes)
        for (float mode : {kPerson, kBackground, kPersonAndBackground, kAuto}) {
            SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << ", mode " << mode);
            headless::InputTexture input = Upload(PersonPicture(size.width, size.height));
            // A new instance for each size and mode, so each case starts from nothing, unlike the
            // resize test.
            AlphaInstance instance(module, size.width, size.height);
            ASSERT_TRUE(instance.Started());
            instance.Set(kMode, mode);
            EXPECT_EQ(instance.Run(input, 2), FF_SUCCESS);
            EXPECT_TRUE(vyrtest::ValidPremultiplied(instance.Read().pixels));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            input.release();
        }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] GL state and objects
// ---------------------------------------------------------------------------------------------

// Settings that take different routes through a frame, each applied over the one before.
const std::vector<std::vector<Setting>> kRoutes = {
    {},
    {{kMode, kBackground}},
    {{kMode, kPersonAndBackground}, {kGrow, 0.5f}},
    {{kGrow, -0.5f}, {kView, kMatteView}},
    {{kSmoothTime, 0.0f}, {kSoftness, 0.0f}, {kView, kOutputView}},
};

TEST_F(AlphaContract, HandsTheHostStateBack) {
    const std::uint32_t width = 160, height = 90;
    headless::InputTexture input(PersonPicture(width, height).rgba, width, height, 160, 96);
    AlphaInstance instance(module, width, height);
    ASSERT_TRUE(instance.Started());
    headless::HostFramebuffer output(width, height), otherRead(8, 8);

    // A host program, a texture on each of the first sixteen units and an unusual active unit.
    vyrtest::BusyHostState host;
    // Begun after the instance and the framebuffers are made, so that their creation cannot
    // disturb the state the frames are to meet.
    ASSERT_TRUE(host.Begin(output.fbo(), otherRead.fbo(), width, height));

    // Counts on across the routes so that time never steps back: five routes of three frames end
    // at 15 / 30 = 0.5 seconds.
    int frame = 0;
    for (const std::vector<Setting>& route : kRoutes) {
        SCOPED_TRACE(::testing::Message() << "route " << (&route - kRoutes.data()));
        // Settings carry over: the fourth route names only Grow and View, so it still runs in
        // Person + Background mode from the third.
        instance.Set(route);
        // Taken anew for each route, so a change left by one is reported once and not again under
        // the next. The 16 matches the units the host has filled.
        const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(16);
        for (int i = 0; i < 3; ++i) {
            // Two ordinary frames, then one with a relearn, so both kinds run between the two
            // snapshots.
            if (i == 2) instance.Fire(kRelearn);
            module.SetTime(instance.Id(), ++frame / 30.0);
            EXPECT_EQ(module.ProcessFrame(instance.Id(), input, output.fbo()), FF_SUCCESS);
        }
        for (const std::string& line : headless::differences(before, headless::GlStateSnapshot::capture(16)))
            ADD_FAILURE() << line;
    }

    // The host state is ended while the framebuffers it was given still exist.
    host.End();
    input.release();
    output.release();
    otherRead.release();
}

TEST_F(AlphaContract, LeavesNoGlObjectBehind) {
    headless::InputTexture small = Upload(PersonPicture(96, 54)), portrait = Upload(PersonPicture(54, 96));
    // Counted with both inputs already uploaded and no instance made yet, so the inputs cancel out
    // and only the instances' objects can differ.
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    {
        AlphaInstance first(module, 96, 54), second(module, 54, 96);
        ASSERT_TRUE(first.Started() && second.Started());
        for (const std::vector<Setting>& route : kRoutes) {
            first.Set(route);
            second.Set(route);
            EXPECT_EQ(first.Run(small), FF_SUCCESS);
            EXPECT_EQ(second.Run(portrait), FF_SUCCESS);
            // This instance alternates between landscape and portrait input, ten frames over the
            // five routes, so it changes size nine times and must also free what it replaced.
            EXPECT_EQ(first.Run(portrait), FF_SUCCESS) << "a new size and network";
        }
    }
    // Counted after the inner scope has destroyed both instances but before the inputs are
    // released, since those are part of the first count.
    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "every GL object of both instances is gone";
    small.release();
    portrait.release();
}

TEST_F(AlphaContract, SteadyFramesMakeNoGlObject) {
    headless::InputTexture input = Upload(PersonPicture(128, 72));
    AlphaInstance instance(module, 128, 72);
    ASSERT_TRUE(instance.Started());
    for (const std::vector<Setting>& route : kRoutes) {
        SCOPED_TRACE(::testing::Message() << "route " << (&route - kRoutes.data()));
        instance.Set(route);
        ASSERT_EQ(instance.Run(input, 2), FF_SUCCESS) << "the route's first frames may make what it needs";
        // A fresh baseline for each route, because a change of settings may rightly need new
        // objects.
        const vyrtest::GlObjectCounts steady = vyrtest::CountGlObjects();
        // Fired after the baseline, so learning again has to make do with the objects already
        // there.
        instance.Fire(kRelearn);
        ASSERT_EQ(instance.Run(input, 3), FF_SUCCESS);
        EXPECT_EQ(vyrtest::CountGlObjects(), steady);
    }
    input.release();
}

}  // namespace
