// A host input texture: RGBA8 pixels in a GL texture the plug-in reads from. Like real
// hosts it may allocate a larger "hardware" size than the picture (say 1920x1088 for a
// 1920x1080 frame); the picture then sits in the bottom-left corner and the padding is
// filled with a loud colour, so a plug-in that samples outside the picture shows it.
//
// Pixels are RGBA8, premultiplied, rows bottom-up (row 0 is the bottom of the picture, as GL
// stores textures). Constructing, uploading, reading and releasing need the GL context the
// texture belongs to be current; every call leaves the GL bindings as it found them.
#pragma once

#include "ffgl/FFGL.h"
#include "headless/gl/GlObjectOwner.h"

#include <array>
#include <cstdint>
#include <vector>

namespace headless {

class InputTexture {
public:
    static constexpr std::array<std::uint8_t, 4> kPaddingColour = {255, 0, 255, 255};

    // hardwareWidth/Height of 0 mean "same as the picture". Throws std::invalid_argument for
    // sizes that are zero or a hardware size smaller than the picture, or a pixel buffer of
    // the wrong length; std::runtime_error without a current GL context.
    InputTexture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t hardwareWidth = 0, std::uint32_t hardwareHeight = 0);
    InputTexture(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t hardwareWidth = 0, std::uint32_t hardwareHeight = 0);

    // Deletes the texture if its context is current; otherwise reports it and leaves it to
    // the context. Prefer calling release() explicitly.
    ~InputTexture();
    InputTexture(const InputTexture&) = delete;
    InputTexture& operator=(const InputTexture&) = delete;

    void release();

    // Replaces the picture (same size); the padding is untouched.
    void upload(const std::uint8_t* pixels);

    // The whole allocated texture, padding included, rows bottom-up.
    std::vector<std::uint8_t> readHardwareRGBA8() const;

    FFGLTextureStruct record() const { return {width_, height_, hardwareWidth_, hardwareHeight_, handle_}; }
    std::uint32_t handle() const { return handle_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t hardwareWidth() const { return hardwareWidth_; }
    std::uint32_t hardwareHeight() const { return hardwareHeight_; }

private:
    GlObjectOwner owner_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::uint32_t hardwareWidth_;
    std::uint32_t hardwareHeight_;
    std::uint32_t handle_ = 0;
};

// Hardware sizes hosts commonly use: the next multiple of 16, or the next power of two.
std::uint32_t roundUpToMultiple(std::uint32_t size, std::uint32_t multiple);
std::uint32_t roundUpToPowerOfTwo(std::uint32_t size);

}  // namespace headless
