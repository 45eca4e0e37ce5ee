// Reading and writing pictures as RGBA8 with stb. In memory rows run bottom-up, as GL
// stores textures: loadImage flips the file's top-down rows so that the top of the picture
// ends up at the top after GL's bottom-left origin, and savePng flips them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows bottom-up, straight alpha unless premultiplied
};

// PNG (and anything else stb reads: JPEG, BMP, TGA...), converted to RGBA8.
bool loadImage(const std::string& path, Image& image, std::string& error);
bool savePng(const std::string& path, const Image& image, std::string& error);

void flipRows(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);

// Straight <-> premultiplied alpha, in place, rounding to nearest. Unpremultiplying a
// fully transparent pixel gives transparent black.
void premultiplyAlpha(std::vector<std::uint8_t>& rgba);
void unpremultiplyAlpha(std::vector<std::uint8_t>& rgba);

}  // namespace headless
