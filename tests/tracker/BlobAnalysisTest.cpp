// The cell analysis on small hand-made fields: thresholds, region connectivity, region size,
// grid size and the detection limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/BlobAnalysis.h"

namespace {

using vyrfx::BlobAnalyser;
using vyrfx::BlobDetection;

// A field of width x height RGBA pixels drawn from a picture of cells: each character of
// `cellRows` is one 4 x 4 cell ('#' on at `onValue`, '.' zero), the first string the top row.
struct CellField {
    // Both are in pixels, four times the picture's cell counts. `pixels` keeps row 0 at the
    // bottom, the order Analyse expects.
    int width = 0, height = 0;
    std::vector<float> pixels;

    // Needs at least one string, because the first one sets the column count, and no later string
    // may be shorter. Only `channel` is written; the other three stay zero, which lets a test tell
    // which channel was read.
    CellField(const std::vector<std::string>& cellRows, float onValue = 1.0f, int channel = 0) {
        const int rows = static_cast<int>(cellRows.size());
        const int columns = static_cast<int>(cellRows[0].size());
        width = columns * 4;
        height = rows * 4;
        pixels.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
        // cy counts cell rows from the bottom while the strings run from the top, hence rows - 1 -
        // cy. In a picture of four strings, the second one (index 1) lands at cy = 2, pixel rows 8
        // to 11.
        for (int cy = 0; cy < rows; ++cy)
            for (int cx = 0; cx < columns; ++cx)
                if (cellRows[static_cast<std::size_t>(rows - 1 - cy)][static_cast<std::size_t>(cx)] == '#')
                    for (int y = cy * 4; y < cy * 4 + 4; ++y)
                        for (int x = cx * 4; x < cx * 4 + 4; ++x)
                            pixels[(static_cast<std::size_t>(y) * width + x) * 4 + channel] = onValue;
    }
};

// A new analyser for each call, so no grid carries over between cases. The default maxBlobs equals
// kMaxBlobs, so only a test that passes a smaller value sees the list cut short.
std::vector<BlobDetection> analyse(const CellField& field, float threshold = 0.5f, float maxBlobs = 16.0f,
                                   int channel = 0) {
    BlobAnalyser analyser;
    std::vector<BlobDetection> detections;
    analyser.Analyse(field.pixels.data(), field.width, field.height, channel, threshold, maxBlobs, detections);
    return detections;
}

// `detections` counts the regions that reach three cells, not all regions in the picture.
struct RegionCase {
    const char* what;
    std::vector<std::string> cells;
    std::size_t detections;
};

TEST(BlobAnalysis, RegionsTable) {
    // The two diagonal pictures hold three and four on-cells in total. Joining cells across
    // corners would lift them over the three-cell minimum and give 1 instead of 0.
    const RegionCase cases[] = {
        {"three cells in a row make a detection", {"......", ".###..", "......"}, 1},
        {"two cells do not", {"......", ".##...", "......"}, 0},
        {"an L of three cells connects by edges", {"......", ".#....", ".##..."}, 1},
        {"cells touching at a corner are separate regions", {"#.....", ".#....", "..#..."}, 0},
        {"two diagonal pairs stay apart", {"##....", "..##..", "......"}, 0},
        {"two separate regions", {"###...", "......", "...###"}, 2},
        {"a region reaching every edge", {"######", "######", "######"}, 1},
    };
    for (const RegionCase& c : cases) EXPECT_EQ(analyse(CellField(c.cells)).size(), c.detections) << c.what;
}

TEST(BlobAnalysis, CellAtExactlyTheThresholdIsOff) {
    // Each cell sums to 16 x 0.5 = 8. Threshold 0.5 also scales to 8, and 8 > 8 is false; 0.49
    // scales to 7.84, so all three cells turn on. Both 0.5 and 8 are exact in binary, so rounding
    // cannot blur the tie.
    const CellField field({"###"}, 0.5f);
    EXPECT_TRUE(analyse(field, 0.5f).empty());
    EXPECT_EQ(analyse(field, 0.49f).size(), 1u);
}

TEST(BlobAnalysis, ReadsOnlyTheChosenChannel) {
    const CellField alphaOnly({"###"}, 1.0f, 3);
    EXPECT_TRUE(analyse(alphaOnly, 0.5f, 16.0f, 0).empty());
    EXPECT_EQ(analyse(alphaOnly, 0.5f, 16.0f, 3).size(), 1u);
}

TEST(BlobAnalysis, BoxesInFieldUvOnCellBoundaries) {
    // 6 columns, 4 rows; region covers columns 1..3 of the second row from the bottom and the
    // cell above column 3.
    const std::vector<BlobDetection> detections = analyse(CellField({"......", "...#..", ".###..", "......"}));
    // The on-cells span columns 1 to 3 and rows 1 to 2 from the bottom. The far edges are one past
    // the last cell, giving 4/6 and 3/4. The area counts the 4 on-cells out of 24, not the 6 cells
    // of the box.
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_FLOAT_EQ(detections[0].x0, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(detections[0].x1, 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(detections[0].y0, 1.0f / 4.0f);
    EXPECT_FLOAT_EQ(detections[0].y1, 3.0f / 4.0f);
    EXPECT_FLOAT_EQ(detections[0].area, 4.0f / 24.0f);
}

TEST(BlobAnalysis, FullFieldGridIgnoresTheLeftoverRows) {
    // 480 x 270: 120 x 67 cells; pixel rows 268 and 269 are never read.
    const int width = 480, height = 270;
    std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4, 0.0f);
    // Fills a half-open pixel rectangle in channel 0, with y counted from the bottom.
    auto set = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) pixels[(static_cast<std::size_t>(y) * width + x) * 4] = 1.0f;
    };
    set(0, 40, 268, 270);    // only in the leftover rows: invisible
    set(100, 112, 264, 268);  // the top cell row, three cells wide
    BlobAnalyser analyser;
    std::vector<BlobDetection> detections;
    analyser.Analyse(pixels.data(), width, height, 0, 0.5f, 16.0f, detections);
    EXPECT_EQ(analyser.Columns(), 120);
    EXPECT_EQ(analyser.Rows(), 67);
    // The strip in the leftover rows is 40 pixels wide, enough for ten cells, so it would show up
    // as a region if those rows were read.
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_FLOAT_EQ(detections[0].y1, 1.0f);
    // Pixel row 264 begins cell row 66, the last of 67, so the box ends at exactly 1 although two
    // pixel rows lie above it. Pixel column 100 begins cell column 25.
    EXPECT_FLOAT_EQ(detections[0].y0, 66.0f / 67.0f);
    EXPECT_FLOAT_EQ(detections[0].x0, 25.0f / 120.0f);
}

TEST(BlobAnalysis, LargestFirstAndLimitedByMaxBlobs) {
    // Regions of 5, 3 and 4 cells.
    const CellField field({"#####.....", "..........", "###.......", "..........", "####......"});
    // The scan starts at the bottom and meets the regions as 4, 3 and 5 cells, so the order 5, 4,
    // 3 can only come from sorting. The grid has 10 x 5 = 50 cells, so area x 50 gives back the
    // cell count.
    const std::vector<BlobDetection> all = analyse(field);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FLOAT_EQ(all[0].area * 50, 5.0f);
    EXPECT_FLOAT_EQ(all[1].area * 50, 4.0f);
    EXPECT_FLOAT_EQ(all[2].area * 50, 3.0f);
    // The cut must come after the sort: the 4-cell region is found first, yet the 5-cell one has
    // to survive.
    EXPECT_EQ(analyse(field, 0.5f, 1.0f).size(), 1u);
    EXPECT_FLOAT_EQ(analyse(field, 0.5f, 1.0f)[0].area * 50, 5.0f);
}

// Halves round up, so 15.5 gives 16. 0.2 rounds to 0 and is raised to 1, as is the negative value,
// while 40 is held at 16.
TEST(BlobAnalysis, DetectionLimitRounding) {
    const struct {
        float maxBlobs;
        int limit;
    } cases[] = {{12.4f, 12}, {12.6f, 13}, {15.5f, 16}, {1.0f, 1}, {0.2f, 1}, {40.0f, 16}, {-3.0f, 1}};
    for (const auto& c : cases) EXPECT_EQ(BlobAnalyser::DetectionLimit(c.maxBlobs), c.limit) << c.maxBlobs;
}

TEST(BlobAnalysis, FieldsSmallerThanACellGiveNothing) {
    std::vector<float> pixels(3 * 3 * 4, 1.0f);
    BlobAnalyser analyser;
    // Starts with a stale entry, because Analyse must empty the list even when 3 / 4 = 0 columns
    // makes it return early.
    std::vector<BlobDetection> detections{{0, 0, 1, 1, 1}};
    analyser.Analyse(pixels.data(), 3, 3, 0, 0.5f, 16.0f, detections);
    EXPECT_TRUE(detections.empty());
}

}  // namespace
