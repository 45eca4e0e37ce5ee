/*
 * Uploads the per-person pose rows to a float texture and keeps it bound for the main pass.
 * UploadAndBind first ends any binding still held, makes the texture on first use, then binds it
 * through a member that outlives the call, so it stays in place until Unbind, Release or the next
 * upload. The pixel-unpack state is borrowed only for the copy and returned when the function
 * ends. All of it needs the current GL context that owns the texture.
 */
#include "effects/CrowdPoseTexture.h"

namespace vyrfx {

namespace {
// The unpack settings a row upload relies on, saved and put back around it.
class ScopedTightUnpack {
public:
    ScopedTightUnpack() {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
        // With a buffer bound here, GL would take rows.data() as an offset into that buffer, not
        // as a pointer to memory.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        // A row is 11 RGBA float texels, 176 bytes, which is a multiple of 4, so no padding is
        // expected between rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Zero means that rows follow each other at the uploaded width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
    ~ScopedTightUnpack() {
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer));
    }
    // A copy would put the saved settings back a second time, perhaps over newer ones.
    ScopedTightUnpack(const ScopedTightUnpack&) = delete;
    ScopedTightUnpack& operator=(const ScopedTightUnpack&) = delete;

private:
    GLint buffer = 0, alignment = 4, rowLength = 0, skipPixels = 0, skipRows = 0;
};
}  // namespace

bool CrowdPoseTexture::UploadAndBind(const Rows& rows) {
    // Ending the old binding first lets the new one record the state from before this class bound
    // anything, and leaves nothing bound if the texture cannot be made.
    binding.reset();
    const bool make = texture == 0;
    if (make) {
        glGenTextures(1, &texture);
        if (texture == 0) return false;
    }
    binding.emplace();
    binding->Bind(kCrowdPoseUnit, texture);
    // Declared after the bind and local to this call: the unpack settings return on exit while the
    // texture stays bound.
    ScopedTightUnpack unpack;
    if (make) {
        // Allocates the storage and fills it at once; later frames reuse that storage, as its size
        // is fixed at compile time.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kCrowdPoseTexels, kCrowdPoseRows, 0, GL_RGBA, GL_FLOAT, rows.data());
        // The default minifying filter expects mipmaps, and with level 0 alone the texture would
        // be incomplete. Nearest also keeps texels unblended, which matters because texel 0
        // carries bit masks as numbers.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        // Replaces every row, so nothing from the previous frame remains, whatever the number of
        // people.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kCrowdPoseTexels, kCrowdPoseRows, GL_RGBA, GL_FLOAT, rows.data());
    }
    return true;
}

void CrowdPoseTexture::Release() {
    // Must come before the deletion, so that the unit has its earlier texture back when this one
    // goes.
    binding.reset();
    if (texture) glDeleteTextures(1, &texture);
    // Zero makes the next UploadAndBind create the texture afresh, and a repeated Release deletes
    // nothing.
    texture = 0;
}

}  // namespace vyrfx
