/*
 * Creates and fills float textures from client memory without disturbing the caller's GL state.
 * Both functions hold two scoped objects during the upload, one for the unpack state and one for
 * the texture binding on unit 0, whose destructors restore what was there on return.
 */
#include "network/runtime/FloatTexture.h"

#include "ffglex/ScopedBindings.h"

namespace network {

namespace {

// The unpack state a tightly packed upload from client memory needs, put back afterwards.
class TightUnpack {
public:
    // The state is read before it is changed, so the destructor can put back the caller's own
    // values. A current GL context is needed at both ends.
    TightUnpack() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
        // An RGBA float texel is 16 bytes, so rows of any width already end on a multiple of 4 and
        // no padding is assumed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // With an unpack buffer bound, GL would read `texels` as an offset into that buffer, and
        // null as offset 0 instead of "no data".
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~TightUnpack() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer));
    }
    TightUnpack(const TightUnpack&) = delete;
    TightUnpack& operator=(const TightUnpack&) = delete;

private:
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0, buffer = 0;
};

}  // namespace

GLuint CreateFloatTexture(int width, int height, GLenum filter, const float* texels, GLenum format) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Returns before any state has been touched.
    if (texture == 0) return 0;
    TightUnpack unpack;
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Tells GL that level 0 is the whole mipmap chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

void WriteFloatTexture(GLuint texture, int width, int height, const float* texels) {
    TightUnpack unpack;
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
    // Replaces the contents but not the storage, so the texture must already have a level 0 of at
    // least this size.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, texels);
}

}  // namespace network
