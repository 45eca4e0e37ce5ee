#include "tracker/BlobAnalysis.h"

#include <algorithm>
#include <cmath>

namespace vyrfx {

int BlobAnalyser::DetectionLimit(float maxBlobs) {
    const float rounded = std::floor(maxBlobs + 0.5f);
    if (!(rounded >= 1.0f)) return 1;  // also NaN
    if (rounded >= static_cast<float>(kMaxBlobs)) return kMaxBlobs;
    return static_cast<int>(rounded);
}

void BlobAnalyser::BuildCells(const float* pixels, int width, int channel, float threshold) {
    // A cell is on when the mean of its 16 values is above the threshold; the mean is the sum
    // times 1/16, a power of two, so comparing the sum with threshold x 16 decides the same.
    // Sums are gathered one pixel row at a time so the block is read front to back once.
    const float sumThreshold = threshold * static_cast<float>(kCellSize * kCellSize);
    rowSums.resize(static_cast<std::size_t>(columns));
    float* sums = rowSums.data();
    for (int cellY = 0; cellY < rows; ++cellY) {
        const float* cellRowStart = pixels + static_cast<std::size_t>(cellY) * kCellSize * width * 4 + channel;
        for (int cellX = 0; cellX < columns; ++cellX) {
            const float* p = cellRowStart + static_cast<std::size_t>(cellX) * kCellSize * 4;
            sums[cellX] = p[0] + p[4] + p[8] + p[12];
        }
        for (int dy = 1; dy < kCellSize; ++dy) {
            const float* row = cellRowStart + static_cast<std::size_t>(dy) * width * 4;
            for (int cellX = 0; cellX < columns; ++cellX) {
                const float* p = row + static_cast<std::size_t>(cellX) * kCellSize * 4;
                sums[cellX] += p[0] + p[4] + p[8] + p[12];
            }
        }
        std::uint8_t* cellRow = cells.data() + static_cast<std::size_t>(cellY) * columns;
        for (int cellX = 0; cellX < columns; ++cellX) cellRow[cellX] = sums[cellX] > sumThreshold;
    }
}

void BlobAnalyser::FindRegions(std::vector<BlobDetection>& detections) {
    const int cellCount = columns * rows;
    // Visited marks live in the cell grid itself while the regions are found: an on-cell
    // that joined a region is kOnVisited, so one byte answers "on and not yet visited".
    constexpr std::uint8_t kOn = 1;
    constexpr std::uint8_t kOnVisited = 2;
    std::uint8_t* grid = cells.data();
    // The stack holds cells as (y << 16 | x), so no division is needed to find a cell's
    // position (grids are far below 65536 cells a side).
    auto pack = [](int x, int y) { return static_cast<std::int32_t>((y << 16) | x); };
    for (int startY = 0; startY < rows; ++startY) {
        for (int startX = 0; startX < columns; ++startX) {
            const int start = startY * columns + startX;
            if (grid[start] != kOn) continue;
            int count = 0, minX = startX, maxX = startX, minY = startY, maxY = startY;
            stack.clear();
            stack.push_back(pack(startX, startY));
            grid[start] = kOnVisited;
            while (!stack.empty()) {
                const std::int32_t packed = stack.back();
                stack.pop_back();
                const int x = packed & 0xFFFF, y = packed >> 16;
                const int cell = y * columns + x;
                ++count;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                // Left, right, below, above: only edge neighbours connect.
                if (x > 0 && grid[cell - 1] == kOn) {
                    grid[cell - 1] = kOnVisited;
                    stack.push_back(pack(x - 1, y));
                }
                if (x < columns - 1 && grid[cell + 1] == kOn) {
                    grid[cell + 1] = kOnVisited;
                    stack.push_back(pack(x + 1, y));
                }
                if (y > 0 && grid[cell - columns] == kOn) {
                    grid[cell - columns] = kOnVisited;
                    stack.push_back(pack(x, y - 1));
                }
                if (y < rows - 1 && grid[cell + columns] == kOn) {
                    grid[cell + columns] = kOnVisited;
                    stack.push_back(pack(x, y + 1));
                }
            }
            if (count < kMinRegionCells) continue;
            detections.push_back({static_cast<float>(minX) / static_cast<float>(columns),
                                  static_cast<float>(minY) / static_cast<float>(rows),
                                  static_cast<float>(maxX + 1) / static_cast<float>(columns),
                                  static_cast<float>(maxY + 1) / static_cast<float>(rows),
                                  static_cast<float>(count) / static_cast<float>(cellCount)});
        }
    }
    // Back to plain on/off for whoever looks at the grid afterwards.
    for (int i = 0; i < cellCount; ++i) grid[i] = grid[i] != 0;
}

void BlobAnalyser::Analyse(const float* pixels, int width, int height, int channel, float threshold, float maxBlobs,
                           std::vector<BlobDetection>& detections) {
    detections.clear();
    columns = width / kCellSize;
    rows = height / kCellSize;
    if (columns <= 0 || rows <= 0 || !pixels) {
        columns = rows = 0;
        cells.clear();
        return;
    }
    cells.resize(static_cast<std::size_t>(columns) * rows);
    BuildCells(pixels, width, channel, threshold);
    FindRegions(detections);
    // Stable: regions of equal area keep their scan order (bottom-left first).
    std::stable_sort(detections.begin(), detections.end(),
                     [](const BlobDetection& a, const BlobDetection& b) { return a.area > b.area; });
    const std::size_t limit = static_cast<std::size_t>(DetectionLimit(maxBlobs));
    if (detections.size() > limit) detections.resize(limit);
}

}  // namespace vyrfx
