// Turns one input's YUV frames, as ffmpeg's rawvideo carries them, into the RGBA picture the
// plug-in receives. The planes are uploaded as they are, four samples to a texel (RGBA8, or
// RGBA16 for 10- and 12-bit samples in 16-bit words), so every plane's width must be a
// multiple of four (PlanarLayout::fitsFourSampleTexels). One GL pass converts them with the
// stream's matrix and range, premultiplied unless the alpha is a matte, four pixels to a
// fragment into an integer target whose bytes are copied into the input texture through a
// pixel buffer. The colour lands in the picture's rectangle of the input texture; its padding
// is untouched.
//
// start(), convert() and release() need the input texture's context current and leave its GL
// state as they found it. The destructor makes no GL call: release() first.
#pragma once

#include "headless/gl/GlFunctions.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/VideoColour.h"

#include <array>
#include <cstdint>
#include <string>

namespace ffglhost {

class PlanarInputConverter {
public:
    // False and an error if the program does not build or the planes cannot be made.
    bool start(const PlanarLayout& layout, const VideoColour& colour, std::uint32_t width, std::uint32_t height,
               bool premultiply, std::string& error);
    // One frame of layout.frameBytes(width, height) bytes into the texture's picture, which
    // must have the converter's size.
    void convert(const std::uint8_t* frame, const headless::InputTexture& target);
    void release();

private:
    const headless::GlFunctions* gl_ = nullptr;
    PlanarLayout layout_;
    std::uint32_t width_ = 0, height_ = 0;
    GLuint program_ = 0, vertexArray_ = 0, framebuffer_ = 0, converted_ = 0, pixels_ = 0;
    std::array<GLuint, 4> planes_{};
};

}  // namespace ffglhost
