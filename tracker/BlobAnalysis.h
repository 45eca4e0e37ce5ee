// Finding people in a read-back analysis field: the field is cut into 4 x 4 pixel cells,
// each cell is on when its mean in the chosen channel is above the threshold, 4-connected
// regions of on-cells are found (a run-by-run fill with an explicit stack), and the largest
// regions of 3 cells or more become detections.
// Plain C++ on a block of pixels, so it can be tested and measured without GL.
#pragma once

#include <cstdint>
#include <vector>

namespace vyrfx {

// A region's bounding box in field uv (origin bottom-left, y up; edges on cell boundaries)
// and its area as a share of all cells.
struct BlobDetection {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float area = 0.0f;
};

// Side of a square cell in field pixels.
constexpr int kCellSize = 4;
// At most this many detections (and tracks) exist at once.
constexpr int kMaxBlobs = 16;
// Regions smaller than this many cells are noise.
constexpr int kMinRegionCells = 3;

class BlobAnalyser {
public:
    // Analyses `pixels` (width x height RGBA floats, row 0 at the bottom) on `channel` (0..3).
    // Cells whose mean is strictly greater than `threshold` are on. Keeps the largest
    // round(maxBlobs) regions (1..16), largest first, in `detections`.
    void Analyse(const float* pixels, int width, int height, int channel, float threshold, float maxBlobs,
                 std::vector<BlobDetection>& detections);

    // The on/off grid of the last analysis, row by row from the bottom-left.
    const std::vector<std::uint8_t>& Cells() const { return cells; }
    int Columns() const { return columns; }
    int Rows() const { return rows; }

    // "Max_Blobs" as a count: rounded to the nearest integer, clamped to 1..16.
    static int DetectionLimit(float maxBlobs);

private:
    void BuildCells(const float* pixels, int width, int channel, float threshold);
    void FindRegions(std::vector<BlobDetection>& detections);

    int columns = 0;
    int rows = 0;
    // Reused from analysis to analysis: no allocation once the field size is steady.
    std::vector<std::uint8_t> cells;
    std::vector<std::int32_t> stack;
    std::vector<float> rowSums;
};

}  // namespace vyrfx
