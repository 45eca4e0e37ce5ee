/*
 * Reads float RGBA pixels back from a framebuffer without stalling the caller. IssueRows has the
 * GPU copy them into a pixel buffer and sets a fence; later Poll calls copy them into `pixels`
 * once that fence has signalled. There is one buffer and one fence, so poll a read until it is no
 * longer Pending before issuing another.
 */
#include "ffglex/FieldReadback.h"

#include <cstring>

#include "ffglex/ScopedBindings.h"

namespace ffglex {
namespace {
constexpr std::int64_t kBytesPerPixel = 16;  // RGBA, 32-bit floats
}

FieldReadback::PollResult FieldReadback::Poll() {
    // The zero timeout makes this a query, not a wait; the flush bit submits the fence, which
    // might otherwise never signal.
    const GLenum status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (status == GL_TIMEOUT_EXPIRED) return PollResult::Pending;
    glDeleteSync(fence);
    fence = nullptr;
    if (status == GL_WAIT_FAILED) return PollResult::Dropped;

    const std::int64_t bytes = static_cast<std::int64_t>(readWidth) * readHeight * kBytesPerPixel;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (!mapped) return PollResult::Dropped;
    // A 4 x 2 read is 128 bytes, hence 32 floats.
    pixels.resize(static_cast<std::size_t>(bytes / sizeof(float)));
    std::memcpy(pixels.data(), mapped, static_cast<std::size_t>(bytes));
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    return PollResult::Completed;
}

void FieldReadback::Issue(GLuint framebuffer, int width, int height, int readChannel) {
    IssueRows(framebuffer, 0, width, height, readChannel);
}

void FieldReadback::Reserve(int width, int height) {
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * kBytesPerPixel;
    // Only the byte count matters: an 8 x 2 read reuses the storage of a 4 x 4 one.
    if (bufferSize != bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        bufferSize = bytes;
    }
}

void FieldReadback::IssueRows(GLuint framebuffer, int firstRow, int width, int height, int readChannel) {
    Reserve(width, height);
    {
        ScopedFBOBinding binding(framebuffer, ScopedFBOBinding::Target::Read);
        GLint previousAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Reserve left the pack buffer bound, so null means offset 0 in it, not a client address.
        glReadPixels(0, firstRow, width, height, GL_RGBA, GL_FLOAT, nullptr);
        glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    }
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    readWidth = width;
    readHeight = height;
    channel = readChannel;
}

void FieldReadback::Release() {
    if (fence) glDeleteSync(fence);
    fence = nullptr;
    if (buffer) glDeleteBuffers(1, &buffer);
    buffer = 0;
    bufferSize = 0;
}

}  // namespace ffglex
