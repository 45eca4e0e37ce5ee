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
    // A region is filled a run of cells at a time: the stack holds seed cells as
    // (y << 16 | x); each seed grows into the whole horizontal run of unvisited on-cells around
    // it, and pushes one seed per such run touching it in the rows below and above. Runs join
    // only through shared edges, so the regions are exactly the 4-connected ones.
    auto pack = [](int x, int y) { return static_cast<std::int32_t>((y << 16) | x); };
    auto seedRuns = [&](int y, int left, int right) {
        const std::uint8_t* row = grid + static_cast<std::size_t>(y) * columns;
        for (int x = left; x <= right; ++x) {
            if (row[x] != kOn) continue;
            stack.push_back(pack(x, y));
            while (x <= right && row[x] == kOn) ++x;
        }
    };
    for (int startY = 0; startY < rows; ++startY) {
        for (int startX = 0; startX < columns; ++startX) {
            if (grid[startY * columns + startX] != kOn) continue;
            int count = 0, minX = startX, maxX = startX, minY = startY, maxY = startY;
            stack.clear();
            stack.push_back(pack(startX, startY));
            while (!stack.empty()) {
                const std::int32_t packed = stack.back();
                stack.pop_back();
                const int y = packed >> 16;
                std::uint8_t* row = grid + static_cast<std::size_t>(y) * columns;
                int left = packed & 0xFFFF;
                if (row[left] != kOn) continue;  // filled since it was pushed
                int right = left;
                while (left > 0 && row[left - 1] == kOn) --left;
                while (right < columns - 1 && row[right + 1] == kOn) ++right;
                for (int x = left; x <= right; ++x) row[x] = kOnVisited;
                count += right - left + 1;
                minX = std::min(minX, left);
                maxX = std::max(maxX, right);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                if (y > 0) seedRuns(y - 1, left, right);
                if (y < rows - 1) seedRuns(y + 1, left, right);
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
