// The parameter type numbers of our FFGL header against the numbers hosts and plug-ins share,
// written out here as literals, and the name the host gives each.
#include "ffgl/FFGL.h"
#include "headless/core/ParameterDescription.h"

#include <gtest/gtest.h>

namespace {

struct TypeNumber {
    FFUInt32 declared;
    FFUInt32 shared;
    const char* name;
};

TEST(FfglNumbers, ParameterTypesAreTheNumbersHostsRead) {
    const TypeNumber types[] = {
        {FF_TYPE_BOOLEAN, 0, "boolean"},        {FF_TYPE_EVENT, 1, "event"},
        {FF_TYPE_RED, 2, "red"},                {FF_TYPE_GREEN, 3, "green"},
        {FF_TYPE_BLUE, 4, "blue"},              {FF_TYPE_XPOS, 5, "x position"},
        {FF_TYPE_YPOS, 6, "y position"},        {FF_TYPE_STANDARD, 10, "standard"},
        {FF_TYPE_OPTION, 11, "option"},         {FF_TYPE_BUFFER, 12, "buffer"},
        {FF_TYPE_INTEGER, 13, "integer"},       {FF_TYPE_FILE, 14, "file"},
        {FF_TYPE_TEXT, 100, "text"},            {FF_TYPE_HUE, 200, "hue"},
        {FF_TYPE_SATURATION, 201, "saturation"}, {FF_TYPE_BRIGHTNESS, 202, "brightness"},
        {FF_TYPE_ALPHA, 203, "alpha"},
    };
    for (const auto& type : types) {
        EXPECT_EQ(type.declared, type.shared) << type.name;
        EXPECT_EQ(headless::parameterTypeName(type.shared), type.name);
    }
    EXPECT_EQ(headless::parameterTypeName(7), "type 7");
    EXPECT_TRUE(headless::takesText(FF_TYPE_FILE));
    EXPECT_TRUE(headless::takesText(FF_TYPE_TEXT));
    EXPECT_FALSE(headless::takesText(FF_TYPE_STANDARD));
}

}  // namespace
