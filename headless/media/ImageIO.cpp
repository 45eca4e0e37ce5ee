/*
 * Converts between stb's top-down RGBA8 buffers and the bottom-up rows of Image. loadImage and
 * savePng both go through flipRows, which undoes itself when applied twice, so a saved picture
 * loads back with its rows in the same order. The two alpha converters work in place on the same
 * packed four-byte pixels and are left to the caller: neither loading nor saving changes the alpha
 * form.
 */
#include "headless/media/ImageIO.h"

#include <algorithm>
#include <cstring>

// Paths are UTF-8 on every system. On Windows stb then opens files through _wfopen with the
// names converted to UTF-16 (a narrow fopen would read them in the ANSI code page).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_FAILURE_USERMSG
#define STBI_WINDOWS_UTF8
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

namespace headless {

// image keeps its old contents on failure, as nothing is assigned until the decode has succeeded.
bool loadImage(const std::string& path, Image& image, std::string& error) {
    int width = 0, height = 0, channelsInFile = 0;
    // The 4 asks for four channels whatever the file holds, which is what makes the width * height
    // * 4 copy below valid.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channelsInFile, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = "cannot read image " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba.assign(pixels, pixels + std::size_t(width) * height * 4);
    stbi_image_free(pixels);
    flipRows(image.rgba, image.width, image.height);
    return true;
}

bool savePng(const std::string& path, const Image& image, std::string& error) {
    const std::size_t needed = std::size_t(image.width) * image.height * 4;
    // stb is given no buffer size, so a short rgba would be read past its end.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != needed) {
        error = "cannot write " + path + ": the picture is " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) + " bytes";
        return false;
    }
    std::vector<std::uint8_t> topDown = image.rgba;
    flipRows(topDown, image.width, image.height);
    if (!stbi_write_png(path.c_str(), int(image.width), int(image.height), 4, topDown.data(), int(image.width * 4))) {
        error = "cannot write " + path + " (is the folder there and writable?)";
        return false;
    }
    return true;
}

// An odd middle row stays put. Height 0 gives bottom 0 and no loop, where height - 1 would wrap
// around.
void flipRows(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (std::uint32_t top = 0, bottom = height ? height - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + std::ptrdiff_t(top * rowBytes), rgba.begin() + std::ptrdiff_t((top + 1) * rowBytes),
                         rgba.begin() + std::ptrdiff_t(bottom * rowBytes));
}

void premultiplyAlpha(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * alpha + 127) / 255);
    }
}

void unpremultiplyAlpha(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        // 100 at alpha 128 gives 25564 / 128 = 199, so a round trip from 200 may lose a step. The
        // cap at 255 catches colour larger than its alpha.
        for (std::size_t c = 0; c < 3; ++c)
            rgba[i + c] = alpha == 0 ? 0 : std::uint8_t(std::min(255u, (rgba[i + c] * 255u + alpha / 2) / alpha));
    }
}

}  // namespace headless
