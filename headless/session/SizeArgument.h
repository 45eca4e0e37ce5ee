// "WxH" on the command line.
#pragma once

#include <cstdint>
#include <string>

namespace ffglhost {

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Accepts "1920x1080" (or "1920X1080"); each side 1..16384.
bool parseSize(const std::string& text, PixelSize& size, std::string& error);

}  // namespace ffglhost
