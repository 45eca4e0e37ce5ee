/*
 * Puts an RGBA8 picture into a GL texture that may be larger than it, replaces the picture later
 * and reads the whole texture back. The vector constructor checks the length and delegates to the
 * pointer constructor, which settles the sizes, validates them and only then creates the texture.
 * Uploads after that write just the picture's rectangle, while read-back covers the full
 * allocation. A zero handle means released, and each function that touches the texture checks for
 * it.
 */
#include "headless/gl/InputTexture.h"

#include "headless/gl/CurrentGl.h"
#include "headless/gl/GlStateScopes.h"

#include <stdexcept>
#include <string>

namespace headless {

// Integer division drops the remainder: for 1080 and 16, 1095 / 16 is 68, giving 1088, while 1920
// stays 1920. A multiple of 0 means no rounding.
std::uint32_t roundUpToMultiple(std::uint32_t size, std::uint32_t multiple) {
    if (multiple == 0) return size;
    return (size + multiple - 1) / multiple * multiple;
}

// Doubles from 1 until the size fits: 1080 gives 2048, 1024 stays 1024, and both 0 and 1 give 1.
std::uint32_t roundUpToPowerOfTwo(std::uint32_t size) {
    std::uint32_t power = 1;
    while (power < size) power <<= 1;
    return power;
}

namespace {

// Runs while the vector constructor delegates, the last point where the length is known. A 2x2
// picture needs exactly 16 bytes; more is refused as well as less. An empty vector for a 0x0
// picture passes here and is turned down by the size check in the other constructor.
const std::uint8_t* pictureData(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height) {
    const std::size_t needed = std::size_t(width) * height * 4;
    if (pixels.size() != needed)
        throw std::invalid_argument("input texture: " + std::to_string(pixels.size()) + " bytes given for a " +
                                    std::to_string(width) + "x" + std::to_string(height) +
                                    " RGBA8 picture (needs " + std::to_string(needed) + ")");
    return pixels.data();
}

}  // namespace

InputTexture::InputTexture(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t hardwareWidth, std::uint32_t hardwareHeight)
    : InputTexture(pictureData(pixels, width, height), width, height, hardwareWidth, hardwareHeight) {}

// Each hardware dimension defaults on its own, so a caller may pad the height alone. The caller
// must supply width * height * 4 bytes, which a bare pointer gives no way to check.
InputTexture::InputTexture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t hardwareWidth, std::uint32_t hardwareHeight)
    : width_(width),
      height_(height),
      hardwareWidth_(hardwareWidth ? hardwareWidth : width),
      hardwareHeight_(hardwareHeight ? hardwareHeight : height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) throw std::invalid_argument("input texture: picture size " + size + " is empty");
    // glTexImage2D would accept null and leave the texture's contents undefined, so it is caught
    // here.
    if (!pixels) throw std::invalid_argument("input texture: no pixels given");
    if (hardwareWidth_ < width_ || hardwareHeight_ < height_)
        throw std::invalid_argument("input texture: hardware size " + std::to_string(hardwareWidth_) + "x" +
                                    std::to_string(hardwareHeight_) + " is smaller than the picture " + size);
    if (!owner_.hasContext()) throw std::runtime_error("input texture: no GL context is current");
    const GlFunctions& gl = currentGl("input texture");

    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Checking the hardware size is enough, as the picture is known by now to be no larger.
    if (hardwareWidth_ > std::uint32_t(maxSize) || hardwareHeight_ > std::uint32_t(maxSize))
        throw std::invalid_argument("input texture: " + std::to_string(hardwareWidth_) + "x" +
                                    std::to_string(hardwareHeight_) + " exceeds GL_MAX_TEXTURE_SIZE " +
                                    std::to_string(maxSize));

    ScopedTexture2DBinding keepTexture(gl);
    // Picture rows are read with no gaps between them, so a row length, skip or unpack buffer set
    // by someone else would make GL fetch the wrong bytes.
    ScopedUnpackState tightRows(gl);
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    handle_ = texture;
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // One differing dimension is enough to need padding.
    const bool padded = hardwareWidth_ != width_ || hardwareHeight_ != height_;
    if (padded) {
        // Colours the full hardware size, and the picture then overwrites its part. For 1920x1080
        // in 1920x1088 the top 8 rows, 61440 bytes, keep the padding colour.
        std::vector<std::uint8_t> padding(std::size_t(hardwareWidth_) * hardwareHeight_ * 4);
        for (std::size_t i = 0; i < padding.size(); i += 4)
            for (std::size_t c = 0; c < 4; ++c) padding[i + c] = kPaddingColour[c];
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(hardwareWidth_), GLsizei(hardwareHeight_), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, padding.data());
        // Offset 0, 0 is the bottom-left corner, since GL counts rows from the bottom.
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
    }
}

// Stays silent when release() has already run.
InputTexture::~InputTexture() {
    if (handle_ == 0) return;
    if (owner_.isCurrent()) {
        release();
    } else {
        reportAbandonedGlObjects("InputTexture");
    }
}

void InputTexture::release() {
    if (handle_ == 0) return;
    // Without a context current there is nothing to delete it in; like GL itself, forget it.
    GLuint texture = handle_;
    // With no context current the deletion is skipped, yet the handle is still cleared below, so a
    // later release() cannot retry it.
    if (const GlFunctions* gl = findCurrentGl()) gl->DeleteTextures(1, &texture);
    handle_ = 0;
}

// The pointer must give width * height * 4 tightly packed bytes for the picture size, not the
// hardware size.
void InputTexture::upload(const std::uint8_t* pixels) {
    if (handle_ == 0) throw std::logic_error("input texture: upload after release()");
    const GlFunctions& gl = currentGl("input texture");
    ScopedTexture2DBinding keepTexture(gl);
    ScopedUnpackState tightRows(gl);
    gl.BindTexture(GL_TEXTURE_2D, handle_);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// After release() this returns a buffer of the full hardware size filled with zeros, where
// upload() throws.
std::vector<std::uint8_t> InputTexture::readHardwareRGBA8() const {
    std::vector<std::uint8_t> pixels(std::size_t(hardwareWidth_) * hardwareHeight_ * 4);
    if (handle_ == 0) return pixels;
    const GlFunctions& gl = currentGl("input texture");
    ScopedTexture2DBinding keepTexture(gl);
    ScopedPackState tightRows(gl);
    gl.BindTexture(GL_TEXTURE_2D, handle_);
    // glGetTexImage always copies the entire level, so the buffer has to match the hardware size
    // even when only the picture matters.
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace headless
