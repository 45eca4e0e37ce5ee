// Reads the plug-in's output back as the 4:2:0 planes an opaque encoder takes (yuv420p: Y,
// then Cb, then Cr, rows top-down), converted in GL with the output's matrix and range and
// ffmpeg's own chroma filter: one pass for Y, one for Cb and Cr together (two targets), each
// writing four samples to an RGBA8 texel, which a software rasterizer draws far faster than
// one-channel texels. Copies go through two pixel-buffer objects in turn:
// a frame's bytes are handed over while the next frame's copy is under way, so the reader
// runs one frame behind until flush().
//
// The picture's width must be a multiple of 8 and its height even (fitsPlanarOutput). start(), push(), flush() and release() need the
// framebuffer's context current and leave its GL state as they found it. The destructor makes
// no GL call: release() first.
#pragma once

#include "headless/gl/GlFunctions.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/media/VideoColour.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ffglhost {

bool fitsPlanarOutput(std::uint32_t width, std::uint32_t height);

class PlanarFrameReader {
public:
    // Takes one frame's bytes; false stops the render (its error is the caller's to keep).
    using Deliver = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

    bool start(const VideoColour& colour, std::uint32_t width, std::uint32_t height, std::string& error);
    // Converts the framebuffer's picture and starts its copy; hands over the frame pushed
    // before it, if any. False if deliver refused it or its copy could not be mapped.
    bool push(const headless::HostFramebuffer& frame, const Deliver& deliver);
    // Hands over the last frame pushed, if any.
    bool flush(const Deliver& deliver);
    void release();

    std::size_t frameBytes() const { return std::size_t(width_) * height_ * 3 / 2; }

private:
    bool deliverPending(const Deliver& deliver);

    const headless::GlFunctions* gl_ = nullptr;
    std::uint32_t width_ = 0, height_ = 0;
    GLuint lumaProgram_ = 0, chromaProgram_ = 0, vertexArray_ = 0;
    GLuint lumaFramebuffer_ = 0, chromaFramebuffer_ = 0;
    std::array<GLuint, 3> planes_{};  // Y, Cb, Cr
    std::array<GLuint, 2> buffers_{};
    int next_ = 0;          // the buffer the next push copies into
    bool pending_ = false;  // the other buffer holds a frame not yet handed over
};

}  // namespace ffglhost
