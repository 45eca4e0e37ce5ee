// Copies an analysis field from the GPU to the processor without ever waiting: glReadPixels
// into a pixel-pack buffer, a fence, and on a later frame a zero-timeout poll; only a completed
// read is mapped, copied out and unmapped.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace ffglex {

class FieldReadback {
public:
    enum class PollResult {
        Completed,  // the pixels of the read are in Pixels()
        Pending,    // the GPU has not finished; poll again next frame
        Dropped,    // the fence failed or the buffer could not be mapped; the read is gone
    };

    bool InFlight() const { return fence != nullptr; }
    // Polls the read in flight with a zero timeout. Binds the buffer to GL_PIXEL_PACK_BUFFER
    // when it maps it; the caller restores that binding.
    PollResult Poll();
    // Starts a read of `framebuffer` (width x height RGBA floats); `channel` is remembered for
    // the analysis. Leaves the buffer bound to GL_PIXEL_PACK_BUFFER.
    void Issue(GLuint framebuffer, int width, int height, int channel);
    // The same for the rows from `firstRow` on.
    void IssueRows(GLuint framebuffer, int firstRow, int width, int height, int channel);
    // Makes the buffer for reads of width x height now rather than at the first read (a caller
    // that makes its objects before its first frame). Leaves the buffer bound to
    // GL_PIXEL_PACK_BUFFER.
    void Reserve(int width, int height);
    // Deletes the fence and the buffer; a read in flight is abandoned.
    void Release();

    const std::vector<float>& Pixels() const { return pixels; }
    int ReadWidth() const { return readWidth; }
    int ReadHeight() const { return readHeight; }
    int Channel() const { return channel; }

private:
    std::vector<float> pixels;  // reused: width x height x 4 of the last completed read
    GLuint buffer = 0;
    std::int64_t bufferSize = 0;
    GLsync fence = nullptr;
    int readWidth = 0;
    int readHeight = 0;
    int channel = 0;
};

}  // namespace ffglex
