/*
 * Creates, fills, reads back and deletes the float textures that hold activations. Uploading and
 * reading convert between NHWC order and the sliced texel layout with the same index arithmetic in
 * opposite directions, so a change to one must be made in the other. TensorTexture is a plain
 * value that owns nothing by itself: its GL names live until ReleaseTensorTexture.
 */
#include "network/runtime/TensorTexture.h"

#include "ffglex/FramebufferCreation.h"
#include "ffglex/ScopedBindings.h"
#include "network/runtime/FloatTexture.h"

namespace network {

namespace {

// NHWC values as the texture's texels: slices side by side, missing channels zero.
std::vector<float> ToTexels(const TensorTexture& tensor, const std::vector<float>& nhwc) {
    const int slices = tensor.Slices();
    // The zero fill supplies the missing channels, since the loops below write only real ones.
    std::vector<float> texels(static_cast<std::size_t>(tensor.TextureWidth()) * tensor.height * 4, 0.0f);
    for (int y = 0; y < tensor.height; ++y)
        for (int x = 0; x < tensor.width; ++x)
            for (int c = 0; c < tensor.channels; ++c) {
                const int s = c / 4;
                // For width 4 and 6 channels there are 2 slices. Channel 5 of pixel (y 1, x 2) has
                // s = 1 and texel 8 + 4 + 2 = 14, so nhwc[41] goes to texels[57].
                const std::size_t texel = static_cast<std::size_t>(y) * tensor.width * slices + s * tensor.width + x;
                texels[texel * 4 + c % 4] = nhwc[(static_cast<std::size_t>(y) * tensor.width + x) * tensor.channels + c];
            }
    return texels;
}

}  // namespace

bool CreateTensorTexture(TensorTexture& tensor, int height, int width, int channels) {
    // Comes before the size check, so a failed call leaves the tensor empty, not holding its old
    // texture.
    ReleaseTensorTexture(tensor);
    if (height <= 0 || width <= 0 || channels <= 0) return false;
    TensorTexture made;
    made.height = height;
    made.width = width;
    made.channels = channels;
    made.texture = CreateFloatTexture(made.TextureWidth(), height, GL_NEAREST);
    if (made.texture == 0) return false;
    made.framebuffer = ffglex::CreateFramebuffer(made.texture);
    if (made.framebuffer == 0) {
        glDeleteTextures(1, &made.texture);
        return false;
    }
    tensor = made;
    return true;
}

void ReleaseTensorTexture(TensorTexture& tensor) {
    if (tensor.framebuffer != 0) glDeleteFramebuffers(1, &tensor.framebuffer);
    if (tensor.texture != 0) glDeleteTextures(1, &tensor.texture);
    // Zeroes the names, so a second release does nothing.
    tensor = TensorTexture{};
}

void UploadTensor(const TensorTexture& tensor, const std::vector<float>& nhwc) {
    // A tensor without a framebuffer or too few values makes the call do nothing; surplus values
    // are ignored.
    if (!tensor.Exists() || nhwc.size() < static_cast<std::size_t>(tensor.height) * tensor.width * tensor.channels)
        return;
    WriteFloatTexture(tensor.texture, tensor.TextureWidth(), tensor.height, ToTexels(tensor, nhwc).data());
}

std::vector<float> ReadTensor(const TensorTexture& tensor) {
    std::vector<float> nhwc;
    if (!tensor.Exists()) return nhwc;
    const int slices = tensor.Slices();
    std::vector<float> texels(static_cast<std::size_t>(tensor.TextureWidth()) * tensor.height * 4);
    {
        GLint packAlignment = 4, packBuffer = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // With a pixel pack buffer bound, glReadPixels would take the pointer as an offset into
        // that buffer instead of writing to `texels`.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        ffglex::ScopedFBOBinding binding(tensor.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
        glReadPixels(0, 0, tensor.TextureWidth(), tensor.height, GL_RGBA, GL_FLOAT, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    }
    nhwc.resize(static_cast<std::size_t>(tensor.height) * tensor.width * tensor.channels);
    for (int y = 0; y < tensor.height; ++y)
        for (int x = 0; x < tensor.width; ++x)
            for (int c = 0; c < tensor.channels; ++c) {
                // Same texel as in ToTexels; the padding components of the last slice are never
                // copied.
                const std::size_t texel =
                    static_cast<std::size_t>(y) * tensor.width * slices + (c / 4) * tensor.width + x;
                nhwc[(static_cast<std::size_t>(y) * tensor.width + x) * tensor.channels + c] = texels[texel * 4 + c % 4];
            }
    return nhwc;
}

}  // namespace network
