// The render tool's pieces in-process: keyframe schedules, output formats, the progress
// line and contact sheet layout.
#include "headless/media/ContactSheet.h"
#include "headless/media/OutputFormat.h"
#include "headless/session/ParameterSchedule.h"
#include "headless/session/ProgressBar.h"

#include <gtest/gtest.h>

namespace {

// Calls parts of the render tool directly in the test process: parsing keyframes into a schedule,
// picking an output format, drawing the progress line and choosing contact sheet frames. Two of
// the schedule tests share a table of three parameters, a number with a range, an integer and an
// option list, built afresh for each. They add assignments written as on the command line, then
// read back values for single frames or look at the error text.
headless::ParameterTable sampleTable() {
    headless::ParameterDescription amount;
    amount.index = 0;
    amount.name = "Amount";
    amount.type = FF_TYPE_STANDARD;
    amount.hasRange = true;
    headless::ParameterDescription count;
    count.index = 1;
    count.name = "Count";
    count.type = FF_TYPE_INTEGER;
    headless::ParameterDescription mode;
    mode.index = 2;
    mode.name = "Mode";
    mode.type = FF_TYPE_OPTION;
    mode.options = {{"Off", 0.0f}, {"On", 0.5f}, {"16:9", 1.0f}};
    return headless::ParameterTable({amount, count, mode});
}

TEST(ParameterSchedule, KeyframeTimesInFramesSecondsAndShares) {
    // With 101 frames the last index is 100, so 50% is frame 50; at 30 frames per second 1.5s is
    // frame 45.
    const ffglhost::ClipTiming timing{30.0, 101};
    double frame = 0.0;
    EXPECT_TRUE(ffglhost::parseKeyframeTime("12", timing, frame));
    EXPECT_DOUBLE_EQ(frame, 12.0);
    EXPECT_TRUE(ffglhost::parseKeyframeTime("1.5s", timing, frame));
    EXPECT_DOUBLE_EQ(frame, 45.0);
    EXPECT_TRUE(ffglhost::parseKeyframeTime("50%", timing, frame));
    EXPECT_DOUBLE_EQ(frame, 50.0);
    // A bare number must be a whole, non-negative frame: 1.5 needs its "s". A unit with no number
    // before it is refused too.
    for (const char* bad : {"", "s", "-1", "1.5", "x", "5x", "%"})
        EXPECT_FALSE(ffglhost::parseKeyframeTime(bad, timing, frame)) << bad;
}

TEST(ParameterSchedule, InterpolatesNumbersAndHoldsOptions) {
    const auto table = sampleTable();
    ffglhost::ParameterSchedule schedule;
    std::string error;
    const ffglhost::ClipTiming timing{10.0, 21};
    ASSERT_TRUE(schedule.add(table, "Amount=0:0,1:1s", timing, error)) << error;
    ASSERT_TRUE(schedule.add(table, "Count=1:0, 4:100%", timing, error)) << error;
    // Split at the last colon, "16:9:10" is the label 16:9 at frame 10.
    ASSERT_TRUE(schedule.add(table, "Mode=Off:0,On:5,16:9:10", timing, error)) << error;
    ASSERT_TRUE(schedule.add(table, "Mode=16:9", timing, error)) << error;  // a label with a colon
    EXPECT_TRUE(schedule.hasKeyframes());
    ASSERT_EQ(schedule.constants().size(), 1u);
    EXPECT_FLOAT_EQ(schedule.constants()[0].value, 1.0f);

    std::vector<headless::ParameterAssignment> values;
    // Amount is halfway from 0 to 1, as 1s is frame 10. Count runs from frame 0 to 20 (100%), so
    // it is 1 + 3 * 5/20 = 1.75. Mode changes exactly on its keyframe, so frame 5 already gives
    // On, 0.5.
    schedule.assignmentsAt(5, values);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0].value, 0.5f);
    EXPECT_FLOAT_EQ(values[1].value, 2.0f);  // 1.75 rounded
    EXPECT_FLOAT_EQ(values[2].value, 0.5f);
    schedule.assignmentsAt(7, values);
    EXPECT_FLOAT_EQ(values[2].value, 0.5f);  // held until the next keyframe
    // Past the last keyframe the last value holds. The vector is reused, so the call has to
    // replace its contents, not append to them.
    schedule.assignmentsAt(30, values);
    EXPECT_FLOAT_EQ(values[0].value, 1.0f);
    EXPECT_FLOAT_EQ(values[1].value, 4.0f);
    EXPECT_FLOAT_EQ(values[2].value, 1.0f);
}

TEST(ParameterSchedule, ErrorsListWhatIsValid) {
    const auto table = sampleTable();
    ffglhost::ParameterSchedule schedule;
    std::string error;
    const ffglhost::ClipTiming timing{30.0, 10};
    EXPECT_FALSE(schedule.add(table, "Amount=0:0,1:", timing, error));
    EXPECT_NE(error.find("VALUE:TIME"), std::string::npos) << error;
    EXPECT_FALSE(schedule.add(table, "Mode=Off:0,Sideways:2", timing, error));
    // Options are listed with their position, not their value: On is 1 here though its value is
    // 0.5.
    EXPECT_NE(error.find("Off (0), On (1), 16:9 (2)"), std::string::npos) << error;
    EXPECT_FALSE(schedule.add(table, "Speed=1", timing, error));
    EXPECT_NE(error.find("\"Amount\""), std::string::npos) << error;
    EXPECT_FALSE(schedule.add(table, "Amount=much", timing, error));
    EXPECT_NE(error.find("not a number"), std::string::npos) << error;
}

TEST(OutputFormat, ChosenByExtensionOrCodec) {
    ffglhost::OutputFormat format;
    std::string error;
    ASSERT_TRUE(ffglhost::chooseOutputFormat("a.mp4", "auto", format, error)) << error;
    EXPECT_EQ(format.codec, ffglhost::VideoCodec::H264);
    EXPECT_FALSE(format.keepsAlpha);
    ASSERT_TRUE(ffglhost::chooseOutputFormat("a.mov", "auto", format, error)) << error;
    EXPECT_EQ(format.codec, ffglhost::VideoCodec::ProRes4444);
    EXPECT_TRUE(format.keepsAlpha);
    ASSERT_TRUE(ffglhost::chooseOutputFormat("a.MOV", "qtrle", format, error)) << error;
    EXPECT_EQ(format.codec, ffglhost::VideoCodec::QtAnimation);
    ASSERT_TRUE(ffglhost::chooseOutputFormat("f_%04d.png", "auto", format, error)) << error;
    EXPECT_EQ(format.kind, ffglhost::OutputKind::PngSequence);
    EXPECT_FALSE(ffglhost::chooseOutputFormat("a.mp4", "prores", format, error));
    EXPECT_NE(error.find("valid codecs there: h264"), std::string::npos) << error;
    EXPECT_FALSE(ffglhost::chooseOutputFormat("a.avi", "auto", format, error));
    EXPECT_NE(error.find(".mov"), std::string::npos) << error;
}

TEST(ProgressBar, ShowsFramesRateAndTimeLeft) {
    // 25 of 100 frames fill 2 of 8 cells; 25 frames in 5 s are 5 fps, so the other 75 take 15 s.
    // Without a total there is no bar and no time left.
    EXPECT_EQ(ffglhost::ProgressBar::render(100, 25, 5.0, 8), "[##------] 25/100 frames  5.0 fps  15s left");
    EXPECT_EQ(ffglhost::ProgressBar::render(std::nullopt, 12, 2.0, 8), "12 frames  6.0 fps");
}

TEST(ContactSheet, ChoosesEvenlySpacedFrames) {
    // Six picks from 0 to 119 lie 119/5 = 23.8 apart and are rounded: 23.8, 47.6, 71.4 and 95.2
    // give 24, 48, 71 and 95.
    EXPECT_EQ(ffglhost::ContactSheet(120, 6).chosenFrames(), (std::vector<std::uint64_t>{0, 24, 48, 71, 95, 119}));
    EXPECT_EQ(ffglhost::ContactSheet(3, 6).chosenFrames(), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(ffglhost::ContactSheet(1, 6).chosenFrames(), (std::vector<std::uint64_t>{0}));
}

}  // namespace
