// What a call into plugMain was given, in words, as the crash lines of render and check put it:
// a table of crafted inputs for every kind of record and of plain value.
#include "headless/core/FfglCallArguments.h"
#include "headless/core/MixedValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the wording of plug-in call arguments, and which calls count as naming a parameter,
// without loading a plug-in. A row pairs a function code with an input and the expected text. The
// input holds either a plain number or a pointer to a record, and the code decides how it is read,
// so a row with the wrong kind of input would make the describer read a number as an address.
struct DescribedCall {
    FFUInt32 code;
    FFMixed input;
    std::string expected;
};

TEST(FfglCallArguments, DescribeEachKindOfInput) {
    // These records are locals because the table stores their addresses; they have to live until
    // the loop has finished.
    SetParameterStruct number{3, headless::mixedFromFloat(0.25f)};
    const char* text = "clip.mov";
    SetParameterStruct textValue{4, headless::mixedFromPointer(text)};
    GetParameterElementNameStruct element{2, 1};
    SetParameterElementValueStruct elementValue{5, 0, 1.5f};
    // The limits 0 and 1 do not appear in the expected text, which is just "index 7".
    GetRangeStruct range{7, {0.0f, 1.0f}};
    char buffer[8] = {};
    GetStringStruct displayName{9, buffer, sizeof buffer};
    // The origin is left out of the text: 0, 0, 640, 360 becomes "640x360".
    FFGLViewportStruct viewport{0, 0, 640, 360};
    FFGLTextureStruct input{64, 64, 64, 64, 5};
    FFGLTextureStruct* inputs[] = {&input};
    // One texture and framebuffer 7, the two numbers the text repeats; the texture's own size and
    // handle are not mentioned.
    ProcessOpenGLStruct frame{1, inputs, 7};
    double seconds = 1.5;
    SetBeatinfoStruct beat{120.0f, 0.5f};

    // Fractions such as 0.25 and 1.5 are exact in binary, so their printed form has no rounding
    // digits.
    const DescribedCall calls[] = {
        {FF_SET_PARAMETER, headless::mixedFromPointer(&number), "index 3, value 0.25"},
        {FF_SET_PARAMETER, headless::mixedFromPointer(&textValue), sizeof(void*) == 8 ? "index 4, a text" : ""},
        {FF_SET_PARAMETER, headless::mixedFromPointer(nullptr), "a null record"},
        {FF_GET_PARAMETER, headless::mixedFromUInt(29), "index 29"},
        {FF_GET_PARAMETER_NAME, headless::mixedFromUInt(2147483647u), "index 2147483647"},
        {FF_GET_PARAMETER_ELEMENT_NAME, headless::mixedFromPointer(&element), "index 2, element 1"},
        {FF_SET_PARAMETER_ELEMENT_VALUE, headless::mixedFromPointer(&elementValue), "index 5, element 0, value 1.5"},
        {FF_GET_RANGE, headless::mixedFromPointer(&range), "index 7"},
        {FF_GET_RANGE, headless::mixedFromPointer(nullptr), "a null record"},
        {FF_GET_PARAMETER_DISPLAY_NAME, headless::mixedFromPointer(&displayName), "index 9"},
        {FF_INSTANTIATE_GL, headless::mixedFromPointer(&viewport), "640x360"},
        {FF_RESIZE, headless::mixedFromPointer(&viewport), "640x360"},
        {FF_PROCESS_OPENGL, headless::mixedFromPointer(&frame), "1 input texture(s), framebuffer 7"},
        {FF_SET_TIME, headless::mixedFromPointer(&seconds), "time 1.5"},
        {FF_SET_BEAT_INFO, headless::mixedFromPointer(&beat), "bpm 120, bar phase 0.5"},
        {FF_GET_PLUGIN_CAPS, headless::mixedFromUInt(FF_CAP_SET_TIME), "capability 5"},
        {FF_GET_INPUT_STATUS, headless::mixedFromUInt(0), "input 0"},
        {FF_GET_INFO, headless::mixedFromUInt(0), ""},
        {FF_DEINSTANTIATE_GL, headless::mixedFromUInt(0), ""},
    };
    for (const DescribedCall& call : calls) {
        // Both conditions are needed. An empty text is also the real expectation for FF_GET_INFO
        // and FF_DEINSTANTIATE_GL, and those rows must still be compared.
        if (call.expected.empty() && call.code == FF_SET_PARAMETER) continue;  // a 32-bit build: no text to tell
        EXPECT_EQ(headless::describeCallArguments(call.code, call.input), call.expected) << "function " << call.code;
    }
}

}  // namespace

namespace {

// The crash line names the parameter for these calls alone: the others' arguments are sizes,
// times and records that the frame already tells.
TEST(FfglCallArguments, KnowWhichCallsNameAParameter) {
    for (const FFUInt32 code : {FF_GET_PARAMETER_NAME, FF_SET_PARAMETER, FF_GET_PARAMETER, FF_GET_RANGE,
                                FF_GET_PARAMETER_ELEMENT_NAME, FF_SET_PARAMETER_ELEMENT_VALUE,
                                FF_GET_PARAMETER_DISPLAY_NAME})
        EXPECT_TRUE(headless::callNamesParameter(code)) << "function " << code;
    // FF_GET_PLUGIN_CAPS takes a plain number just as FF_GET_PARAMETER does, but it is a
    // capability, so the form of the input cannot decide the answer.
    for (const FFUInt32 code : {FF_GET_INFO, FF_INSTANTIATE_GL, FF_PROCESS_OPENGL, FF_SET_TIME, FF_RESIZE,
                                FF_SET_BEAT_INFO, FF_GET_PLUGIN_CAPS})
        EXPECT_FALSE(headless::callNamesParameter(code)) << "function " << code;
}

}  // namespace
