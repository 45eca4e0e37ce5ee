// The text of a "perf.log" line: column widths, rounding, the cut name, the "no GPU time"
// marker, and how a finished window turns into the numbers on the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "framework/PerfLogLine.h"

#include "TestPlatform.h"

namespace {

using vyrfx::FormatPerfLogLine;
using vyrfx::PerfLogLine;
using vyrfx::PerfWindow;
using vyrfx::SummariseWindow;

// Checks the log line as text and the arithmetic that fills it, with no GL context and no real
// clock. The layout tests take the line built here, change a few fields and compare the formatted
// result. The window tests feed a PerfWindow with frame and GPU times and close it through
// SummariseWindow at a time they choose. The last test covers the date text on its own.
PerfLogLine fullHdLine() {
    PerfLogLine line;
    line.date = "2025-01-31 21:04:05";
    line.pluginName = "Vyr Tessivaline";
    line.width = 1920;
    line.height = 1080;
    line.renderScale = 1.0f;
    line.framesPerSecond = 59.94;
    line.gpuAverageMs = 3.421;
    line.gpuMaxMs = 5.1;
    line.cpuAverageMs = 0.853;
    line.cpuMaxMs = 2.3;
    return line;
}

TEST(PerfLogLine, FullHdAtFullScaleReadsExactly) {
    // Shows rounding and widths together: 59.94 becomes 59.9 and 3.421 becomes 3.42. GPU numbers
    // are right-aligned in six characters, CPU numbers in five.
    EXPECT_EQ(FormatPerfLogLine(fullHdLine()),
              "2025-01-31 21:04:05  Vyr Tessivaline    1920x1080  scale 100%   59.9 fps  gpu   3.42 ms (max   5.10)"
              "  cpu  0.85 ms (max  2.30)\n");
}

TEST(PerfLogLine, SizeAndScaleColumnsAt720pAndThreeQuarterScale) {
    PerfLogLine line = fullHdLine();
    line.width = 1280;
    line.height = 720;
    line.renderScale = 0.75f;
    const std::string text = FormatPerfLogLine(line);
    // The height is padded on its right, so 720 is followed by one more space than 1080 and the
    // scale column does not move. The percentage is right-aligned in three characters.
    EXPECT_NE(text.find("Vyr Tessivaline    1280x720   scale  75%   59.9 fps"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1280x720   scale  75%"), std::string::npos) << text;
}

TEST(PerfLogLine, NameIsCutToSixteenCharactersAndPaddedWhenShort) {
    PerfLogLine line = fullHdLine();
    line.pluginName = "A Rather Long Plug-in Name";
    // 21 is the 19-character date and two spaces, 16 the name column and 2 the gap after it.
    EXPECT_EQ(FormatPerfLogLine(line).substr(0, 21 + 16 + 2), "2025-01-31 21:04:05  A Rather Long Pl  ");
    line.pluginName.clear();
    // An empty name still fills its 16 characters. The extra 5 take in the width column, where
    // 1920 has one leading space.
    EXPECT_EQ(FormatPerfLogLine(line).substr(0, 21 + 16 + 2 + 5), "2025-01-31 21:04:05                     1920");
}

TEST(PerfLogLine, WindowWithoutGpuSamplesShowsMinusOne) {
    PerfWindow window;
    window.StartAt(100.0);
    // 300 frames between 100.0 and 105.0 give 60.0 fps. No GPU sample is added, so the average
    // becomes the -1 marker while the maximum stays 0.
    for (int frame = 0; frame < 300; ++frame) window.AddFrame(1.25);
    const PerfLogLine line = SummariseWindow(window, 105.0, "2025-01-31 21:04:05", "Vyr Tessivaline", 1920, 1080, 1.0f);
    EXPECT_DOUBLE_EQ(line.gpuAverageMs, -1.0);
    const std::string text = FormatPerfLogLine(line);
    EXPECT_NE(text.find("gpu  -1.00 ms (max   0.00)"), std::string::npos) << text;
    EXPECT_NE(text.find("  60.0 fps"), std::string::npos) << text;
    EXPECT_NE(text.find("cpu  1.25 ms (max  1.25)"), std::string::npos) << text;
}

TEST(PerfLogLine, WindowAveragesAndMaxima) {
    PerfWindow window;
    window.StartAt(10.0);
    EXPECT_DOUBLE_EQ(window.end, 15.0);
    window.AddFrame(1.0);
    window.AddFrame(3.0);
    window.AddGpuSample(2.0);
    window.AddGpuSample(6.0);
    window.AddGpuSample(1.0);
    // Closed at 12.0, before the planned end of 15.0, so the rate uses the time really passed: 2
    // frames / 2 s = 1.0 fps. GPU samples have their own count: (2 + 6 + 1) / 3 = 3.0, not divided
    // by the two frames.
    const PerfLogLine line = SummariseWindow(window, 12.0, "d", "n", 64, 36, 0.5f);
    EXPECT_DOUBLE_EQ(line.framesPerSecond, 1.0);
    EXPECT_DOUBLE_EQ(line.gpuAverageMs, 3.0);
    EXPECT_DOUBLE_EQ(line.gpuMaxMs, 6.0);
    EXPECT_DOUBLE_EQ(line.cpuAverageMs, 2.0);
    EXPECT_DOUBLE_EQ(line.cpuMaxMs, 3.0);
}

TEST(PerfLogLine, EmptyWindowClosedAtOnceStaysFinite) {
    PerfWindow window;
    window.StartAt(7.0);
    // Closing at the start time leaves zero frames and zero seconds; a plain division would give 0
    // / 0, which is not a number.
    const PerfLogLine line = SummariseWindow(window, 7.0, "d", "n", 16, 16, 1.0f);
    EXPECT_DOUBLE_EQ(line.framesPerSecond, 0.0);
    EXPECT_DOUBLE_EQ(line.cpuAverageMs, 0.0);
}

TEST(PerfLogLine, LocalDateIsYearMonthDayHourMinuteSecond) {
    // "UTC0" reads the same to the C library of both systems: zone name UTC, no offset.
    ASSERT_TRUE(vyrtest::SetEnvironmentValue("TZ", "UTC0"));
    // Makes the C library read the changed TZ before the time is converted.
    tzset();
    // 1738357445 is 75845 seconds past midnight UTC: 21 hours, 4 minutes and 5 seconds.
    EXPECT_EQ(vyrfx::LocalDateText(1738357445), "2025-01-31 21:04:05");
}

}  // namespace
