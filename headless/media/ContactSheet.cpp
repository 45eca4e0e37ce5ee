/*
 * Builds a PNG that shows input frames beside their outputs, one pair to a row, for frames spread
 * evenly over a video. The constructor fixes which frame numbers are shown; add() shrinks a chosen
 * pair into the slot of its number, and save() lays out the slots filled so far. Thumbnails are
 * flattened over a checkerboard, so the sheet itself is opaque. Images hold their rows bottom-up,
 * while the sheet is laid out from the top, hence the flips.
 */
#include "headless/media/ContactSheet.h"

#include "headless/os/PendingFile.h"

#include <algorithm>
#include <cmath>

namespace ffglhost {
namespace {

// Pixels between cells and around the sheet's edge.
constexpr std::uint32_t kGap = 6;
constexpr std::uint8_t kSheetGrey = 40;
constexpr std::uint32_t kCheckerSquare = 8;

}  // namespace

// Shrinks by averaging the block of source pixels behind each thumbnail pixel. A picture narrower
// than `width` keeps its size, and the height follows the aspect ratio: 1920x1080 at width 320
// gives 180 rows.
headless::Image thumbnailOverCheckerboard(const headless::Image& picture, std::uint32_t width) {
    headless::Image thumbnail;
    thumbnail.width = std::max<std::uint32_t>(1, std::min(width, picture.width));
    thumbnail.height = std::max<std::uint32_t>(
        1, std::uint32_t(std::lround(double(picture.height) * thumbnail.width / picture.width)));
    thumbnail.rgba.resize(std::size_t(thumbnail.width) * thumbnail.height * 4);
    for (std::uint32_t y = 0; y < thumbnail.height; ++y) {
        const std::uint32_t y0 = std::uint32_t(std::uint64_t(y) * picture.height / thumbnail.height);
        // Source rows y0 up to but not including y1; from 1080 rows to 180, row 1 averages rows 6
        // to 11. The maximum keeps at least one row in the block, and the 64-bit product cannot
        // overflow.
        const std::uint32_t y1 = std::max(y0 + 1, std::uint32_t(std::uint64_t(y + 1) * picture.height / thumbnail.height));
        for (std::uint32_t x = 0; x < thumbnail.width; ++x) {
            const std::uint32_t x0 = std::uint32_t(std::uint64_t(x) * picture.width / thumbnail.width);
            const std::uint32_t x1 = std::max(x0 + 1, std::uint32_t(std::uint64_t(x + 1) * picture.width / thumbnail.width));
            double sum[4] = {0, 0, 0, 0};
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* pixel = &picture.rgba[(std::size_t(sy) * picture.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += pixel[c];
                }
            const double count = double(y1 - y0) * (x1 - x0);
            // Rows are bottom-up, so the checkerboard is counted from the top to keep it steady.
            const bool light = (((thumbnail.height - 1 - y) / kCheckerSquare) + (x / kCheckerSquare)) % 2 == 0;
            const double backdrop = light ? 200.0 : 150.0;
            const double alpha = sum[3] / count / 255.0;
            std::uint8_t* out = &thumbnail.rgba[(std::size_t(y) * thumbnail.width + x) * 4];
            // The colour is treated as premultiplied, so the backdrop alone is scaled by what
            // alpha leaves: an average of 100 at alpha 0.5 over a light square gives 100 + 200 *
            // 0.5 = 200. Adding 0.5 rounds to nearest, and 255.5 still truncates to 255.
            for (int c = 0; c < 3; ++c)
                out[c] = std::uint8_t(std::clamp(sum[c] / count + backdrop * (1.0 - alpha), 0.0, 255.0) + 0.5);
            out[3] = 255;
        }
    }
    return thumbnail;
}

ContactSheet::ContactSheet(std::uint64_t frameCount, std::uint32_t rows) {
    frameCount = std::max<std::uint64_t>(1, frameCount);
    rows = std::max<std::uint32_t>(1, rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        // The first and last frames are included when there are at least two rows: 100 frames in 5
        // rows give 0, 25, 50, 74 and 99.
        const std::uint64_t index =
            rows == 1 ? 0 : std::uint64_t(std::llround(double(row) * double(frameCount - 1) / double(rows - 1)));
        // A short video rounds several rows to the same frame: 2 frames in 5 rows leave just 0 and
        // 1. Dropping repeats keeps chosen_ strictly ascending, which the binary searches in
        // wants() and add() rely on.
        if (chosen_.empty() || chosen_.back() != index) chosen_.push_back(index);
    }
    inputs_.resize(chosen_.size());
    outputs_.resize(chosen_.size());
    filled_.assign(chosen_.size(), false);
}

bool ContactSheet::wants(std::uint64_t frameIndex) const {
    return std::binary_search(chosen_.begin(), chosen_.end(), frameIndex);
}

// Ignores a frame that was not chosen, so calling wants() first is optional and merely spares the
// caller preparing images. Adding a frame again replaces its thumbnails.
void ContactSheet::add(std::uint64_t frameIndex, const headless::Image& input, const headless::Image& output) {
    const auto at = std::lower_bound(chosen_.begin(), chosen_.end(), frameIndex);
    if (at == chosen_.end() || *at != frameIndex) return;
    const std::size_t slot = std::size_t(at - chosen_.begin());
    inputs_[slot] = thumbnailOverCheckerboard(input, kThumbnailWidth);
    outputs_[slot] = thumbnailOverCheckerboard(output, kThumbnailWidth);
    filled_[slot] = true;
}

bool ContactSheet::save(const std::string& path, std::string& error) const {
    std::vector<std::size_t> rows;
    // Skips slots that got no frame, so a render that stopped early gives a shorter sheet without
    // holes.
    for (std::size_t i = 0; i < filled_.size(); ++i)
        if (filled_[i]) rows.push_back(i);
    if (rows.empty()) {
        error = "no frames for the contact sheet " + path;
        return false;
    }
    if (!parentFolderExists(path, error)) return false;
    std::uint32_t cellWidth = 0, cellHeight = 0;
    // Cells take the largest thumbnail's size, as input and output may differ in shape.
    for (std::size_t row : rows) {
        cellWidth = std::max({cellWidth, inputs_[row].width, outputs_[row].width});
        cellHeight = std::max({cellHeight, inputs_[row].height, outputs_[row].height});
    }
    headless::Image sheet;
    sheet.width = kGap + 2 * (cellWidth + kGap);
    sheet.height = kGap + std::uint32_t(rows.size()) * (cellHeight + kGap);
    sheet.rgba.assign(std::size_t(sheet.width) * sheet.height * 4, kSheetGrey);
    // The grey fill also wrote 40 into alpha; this makes the sheet opaque.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    // Copies row by row because cell and sheet differ in width. For one row of 180-pixel cells the
    // sheet is 192 high, so topRow 6 gives bottom 192 - 6 - 180 = 6.
    auto place = [&](const headless::Image& cell, std::uint32_t left, std::uint32_t topRow) {
        // Rows are bottom-up: the sheet's top row of cells sits at the highest y.
        const std::uint32_t bottom = sheet.height - topRow - cell.height;
        for (std::uint32_t y = 0; y < cell.height; ++y)
            std::copy_n(&cell.rgba[std::size_t(y) * cell.width * 4], std::size_t(cell.width) * 4,
                        &sheet.rgba[(std::size_t(bottom + y) * sheet.width + left) * 4]);
    };
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::uint32_t top = kGap + std::uint32_t(n) * (cellHeight + kGap);
        place(inputs_[rows[n]], kGap, top);
        place(outputs_[rows[n]], kGap + cellWidth + kGap, top);
    }
    // The PNG goes to a temporary path and is committed after a successful write, so a failed
    // savePng returns before the commit.
    PendingFile file(path);
    if (!headless::savePng(file.temporaryPath(), sheet, error)) return false;
    return file.commit(error);
}

}  // namespace ffglhost
