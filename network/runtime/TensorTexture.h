// How an activation lives on the GPU: one RGBA32F texture, four channels to a texel. Channel c of
// pixel (y, x) is component c % 4 of texel (slice * width + x, y) with slice = c / 4: the slices
// of four channels sit side by side, each a full width x height plane. Texture row y is tensor
// row y (the top row of the picture is row 0). Channels past the tensor's last are zero.
#pragma once

#include <GL/glew.h>

#include <vector>

namespace network {

struct TensorTexture {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int height = 0;
    int width = 0;
    int channels = 0;

    int Slices() const { return (channels + 3) / 4; }
    int TextureWidth() const { return width * Slices(); }
    bool Exists() const { return framebuffer != 0; }
};

// Makes the texture and its framebuffer (nearest filtering, clamped); false, with nothing left
// behind, when GL refuses. The caller's texture and framebuffer bindings are kept.
bool CreateTensorTexture(TensorTexture& tensor, int height, int width, int channels);
void ReleaseTensorTexture(TensorTexture& tensor);

// Writes NHWC values (height * width * channels floats, row 0 first) into the tensor's texture.
// The caller's texture binding and unpack state are kept.
void UploadTensor(const TensorTexture& tensor, const std::vector<float>& nhwc);
// Reads the tensor back as NHWC values (waits for the GPU: for tests and tools, never a frame).
std::vector<float> ReadTensor(const TensorTexture& tensor);

}  // namespace network
