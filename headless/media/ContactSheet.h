// One PNG for a quick look at a render: evenly spaced frames in rows, the input on the left
// and the output on the right, shrunk to thumbnails and laid over a checkerboard so that
// transparency shows.
#pragma once

#include "headless/media/ImageIO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

class ContactSheet {
public:
    static constexpr std::uint32_t kDefaultRows = 6;
    static constexpr std::uint32_t kThumbnailWidth = 320;

    // frameCount: frames the render will have (an estimate is fine).
    ContactSheet(std::uint64_t frameCount, std::uint32_t rows = kDefaultRows);

    bool wants(std::uint64_t frameIndex) const;
    // Both premultiplied, rows bottom-up. Frames not wanted are ignored.
    void add(std::uint64_t frameIndex, const headless::Image& input, const headless::Image& output);

    // Writes under a temporary name and renames. False with an error if nothing was added.
    bool save(const std::string& path, std::string& error) const;

    // The frame indices shown, for tests.
    const std::vector<std::uint64_t>& chosenFrames() const { return chosen_; }

private:
    std::vector<std::uint64_t> chosen_;
    std::vector<headless::Image> inputs_;
    std::vector<headless::Image> outputs_;
    std::vector<bool> filled_;
};

// Shrinks (or copies) a premultiplied picture to width, keeping its aspect, by averaging
// boxes of pixels, and lays it over a grey checkerboard. Result is opaque.
headless::Image thumbnailOverCheckerboard(const headless::Image& picture, std::uint32_t width);

}  // namespace ffglhost
