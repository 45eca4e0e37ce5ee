// The host's framebuffer: the FBO a plug-in draws its frame into (ProcessOpenGLStruct::
// HostFBO), with one colour texture of the viewport size, RGBA8 or RGBA32F. Pixels read back
// come in rows bottom-up, as GL stores them.
//
// Constructing, clearing, reading and releasing need the GL context the framebuffer belongs
// to be current; every call leaves the GL bindings and the state it touches as it found them.
#pragma once

#include "ffgl/FFGL.h"
#include "headless/gl/GlObjectOwner.h"

#include <cstdint>
#include <vector>

namespace headless {

enum class FramebufferFormat { RGBA8, RGBA32F };

class HostFramebuffer {
public:
    using Format = FramebufferFormat;

    // Throws std::invalid_argument for an empty or too large size, std::runtime_error without
    // a current GL context or if the driver rejects the framebuffer.
    HostFramebuffer(std::uint32_t width, std::uint32_t height, Format format = Format::RGBA8);

    // Deletes the GL objects if their context is current; otherwise reports them and leaves
    // them to the context. Prefer calling release() explicitly.
    ~HostFramebuffer();
    HostFramebuffer(const HostFramebuffer&) = delete;
    HostFramebuffer& operator=(const HostFramebuffer&) = delete;

    void release();

    void clear(float red, float green, float blue, float alpha);

    // width * height * 4 values. The out-parameter forms reuse the caller's buffer.
    std::vector<std::uint8_t> readRGBA8() const;
    void readRGBA8(std::vector<std::uint8_t>& pixels) const;
    std::vector<float> readFloat() const;
    void readFloat(std::vector<float>& pixels) const;

    // The colour texture described as an input, to feed this frame to another plug-in.
    FFGLTextureStruct asInput() const { return {width_, height_, width_, height_, colourTexture_}; }

    std::uint32_t fbo() const { return fbo_; }
    std::uint32_t colourTexture() const { return colourTexture_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    Format format() const { return format_; }

private:
    void readPixels(unsigned type, void* destination) const;

    GlObjectOwner owner_;
    std::uint32_t width_;
    std::uint32_t height_;
    Format format_;
    std::uint32_t fbo_ = 0;
    std::uint32_t colourTexture_ = 0;
};

}  // namespace headless
