/*
 * Checks the plain records the host hands to a plug-in: the frame's list of input textures, the
 * time and bar phase of a frame, and values packed into FFMixed. No GL context is needed, so
 * handles and framebuffer numbers are arbitrary.
 */
#include "headless/core/FrameRecord.h"
#include "headless/core/HostClock.h"
#include "headless/core/MixedValue.h"

#include <gtest/gtest.h>

TEST(FrameRecord, InputTexturesIsAnArrayOfPointersToTheInputs) {
    headless::FrameRecord record;
    const FFGLTextureStruct inputs[2] = {{10, 20, 16, 32, 5}, {1, 2, 3, 4, 6}};
    const ProcessOpenGLStruct& process = record.build(inputs, 2, 42);
    EXPECT_EQ(process.numInputTextures, 2u);
    EXPECT_EQ(process.HostFBO, 42u);
    ASSERT_NE(process.inputTextures, nullptr);
    EXPECT_EQ(process.inputTextures[0]->Handle, 5u);
    EXPECT_EQ(process.inputTextures[0]->HardwareHeight, 32u);
    EXPECT_EQ(process.inputTextures[1]->Handle, 6u);
    // The pointers lead into the record's own inputs, so the record must outlive any use of the
    // struct it built.
    EXPECT_EQ(process.inputTextures[1], &record.inputs()[1]);

    // Building again on the same record must drop the two inputs from before: no inputs means a
    // null array.
    const ProcessOpenGLStruct& none = record.build(nullptr, 0, 7);
    EXPECT_EQ(none.numInputTextures, 0u);
    EXPECT_EQ(none.inputTextures, nullptr);
    EXPECT_EQ(none.HostFBO, 7u);
}

TEST(HostClock, TimeAdvancesOneFramePeriodAndBarPhaseFollows) {
    const headless::HostClockSettings settings{60.0, 120.0, 4.0};
    const auto start = headless::hostTimeAtFrame(settings, 0);
    EXPECT_DOUBLE_EQ(start.seconds, 0.0);
    EXPECT_FLOAT_EQ(start.barPhase, 0.0f);
    EXPECT_FLOAT_EQ(start.beatsPerMinute, 120.0f);

    // 120 bpm, 4 beats a bar: a bar lasts 2 s.
    const auto half = headless::hostTimeAtFrame(settings, 60);
    EXPECT_DOUBLE_EQ(half.seconds, 1.0);
    EXPECT_FLOAT_EQ(half.barPhase, 0.5f);
    // Frame 150 at 60 frames a second is 2.5 s, or 1.25 bars of 2 s. The phase keeps only the
    // fraction, 0.25.
    const auto next = headless::hostTimeAtFrame(settings, 150);
    EXPECT_DOUBLE_EQ(next.seconds, 2.5);
    EXPECT_FLOAT_EQ(next.barPhase, 0.25f);
}

TEST(MixedValue, FloatsTravelAsBitsAndFailedAddressesAreSpotted) {
    const FFMixed mixed = headless::mixedFromFloat(0.75f);
    EXPECT_FLOAT_EQ(headless::floatOf(mixed), 0.75f);
    // The float's 32 bits fill the low part of the pointer and the rest must be zero, not leftover
    // bytes.
    EXPECT_EQ(mixed.PointerValue, reinterpret_cast<void*>(std::uintptr_t(headless::uintOf(mixed))));

    FFMixed failed;
    // The low 32 bits are all ones, which marks failure whatever the upper half holds. A null
    // pointer counts as failed too.
    failed.PointerValue = reinterpret_cast<void*>(std::uintptr_t(0x12345678FFFFFFFFull));
    EXPECT_TRUE(headless::isFailedAddress(failed));
    EXPECT_TRUE(headless::isFailedAddress(headless::mixedFromPointer(nullptr)));
    int object = 0;
    EXPECT_FALSE(headless::isFailedAddress(headless::mixedFromPointer(&object)));
}
