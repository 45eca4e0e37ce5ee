/*
 * Draws a picture's Y and chroma into packed RGBA8 targets, has GL copy them into one of two pixel
 * buffers, and maps the other buffer to hand its bytes to a callback. start() makes the GL objects
 * and must succeed before push(), which uses the stored GL table unchecked. next_ and pending_
 * carry the turn between push() and flush(): one picks the buffer, the other says whether a frame
 * is waiting. release() drops a waiting frame, so flush() comes before it.
 */
#include "headless/media/PlanarFrameReader.h"

#include "headless/gl/CurrentGl.h"
#include "headless/gl/GlStateScopes.h"
#include "headless/media/ColourPassGl.h"
#include "headless/media/ColourShaders.h"

#include <stdexcept>

namespace ffglhost {

namespace {

// Row `row` of a column-major 4x4 matrix.
std::array<float, 4> matrixRow(const std::array<float, 16>& m, int row) {
    // Element (row, column) of a column-major matrix sits at column * 4 + row, so row 1 is
    // elements 1, 5, 9 and 13.
    return {m[row], m[4 + row], m[8 + row], m[12 + row]};
}

// A plane of `samples` x `rows`, four samples to an RGBA8 texel.
void makePlane(const headless::GlFunctions& gl, GLuint texture, std::uint32_t samples, std::uint32_t rows) {
    // The division drops a remainder, so samples must be a multiple of four; fitsPlanarOutput()
    // ensures that for the chroma planes too.
    makeExactTexture(gl, texture, GL_RGBA8, samples / 4, rows, GL_RGBA, GL_UNSIGNED_BYTE);
}

// The three planes, and two framebuffers that write them: Y through one, Cb and Cr through
// the other's two targets. True when both framebuffers are complete.
bool makePlaneTargets(const headless::GlFunctions& gl, std::uint32_t width, std::uint32_t height,
                      std::array<GLuint, 3>& planes, GLuint& lumaFramebuffer, GLuint& chromaFramebuffer) {
    gl.GenTextures(3, planes.data());
    gl.ActiveTexture(GL_TEXTURE0);
    makePlane(gl, planes[0], width, height);
    makePlane(gl, planes[1], width / 2, height / 2);
    makePlane(gl, planes[2], width / 2, height / 2);
    gl.GenFramebuffers(1, &lumaFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, lumaFramebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, planes[0], 0);
    // The status is that of the framebuffer bound now, so it is read before the chroma framebuffer
    // takes the binding.
    bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.GenFramebuffers(1, &chromaFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, chromaFramebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, planes[1], 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, planes[2], 0);
    const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer object draws to its first colour attachment only, so without this call the
    // Cr plane would get nothing. The setting belongs to the framebuffer, so push() need not
    // repeat it.
    gl.DrawBuffers(2, both);
    return complete && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The two pixel-buffer objects, a frame's bytes each; the pack buffer binding is left as it was.
void makePackBuffers(const headless::GlFunctions& gl, std::array<GLuint, 2>& buffers, std::size_t bytes) {
    GLint packBuffer = 0;
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    gl.GenBuffers(2, buffers.data());
    for (GLuint buffer : buffers) {
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // The null pointer reserves storage without filling it; ReadPixels in push() writes the
        // contents.
        gl.BufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
    }
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
}

// Gives the two programs the output's matrix rows, the picture's height and ffmpeg's chroma
// filter; these stay the same for every frame.
void setConversionUniforms(const headless::GlFunctions& gl, const VideoColour& colour, std::uint32_t height,
                           GLuint lumaProgram, GLuint chromaProgram) {
    const auto matrix = rgbToYuvMatrix(colour);
    // The fourth value of each row is the offset added after weighting, 16 for limited-range Y and
    // 128 for chroma. The matrix's fourth row is not used.
    const auto luma = matrixRow(matrix, 0), cb = matrixRow(matrix, 1), cr = matrixRow(matrix, 2);
    // Uniform calls act on the program in use, so each program is selected before its own values
    // are set. The values stay with the program, and push() only has to select it again.
    gl.UseProgram(lumaProgram);
    gl.Uniform1i(gl.GetUniformLocation(lumaProgram, "picture"), 0);
    gl.Uniform4f(gl.GetUniformLocation(lumaProgram, "lumaWeights"), luma[0], luma[1], luma[2], luma[3]);
    gl.Uniform1i(gl.GetUniformLocation(lumaProgram, "pictureHeight"), GLint(height));
    gl.UseProgram(chromaProgram);
    gl.Uniform1i(gl.GetUniformLocation(chromaProgram, "picture"), 0);
    gl.Uniform4f(gl.GetUniformLocation(chromaProgram, "cbWeights"), cb[0], cb[1], cb[2], cb[3]);
    gl.Uniform4f(gl.GetUniformLocation(chromaProgram, "crWeights"), cr[0], cr[1], cr[2], cr[3]);
    gl.Uniform1i(gl.GetUniformLocation(chromaProgram, "pictureHeight"), GLint(height));
    const auto weights = chromaHalvingWeights();
    gl.Uniform1fv(gl.GetUniformLocation(chromaProgram, "chromaWeights"), GLsizei(weights.size()), weights.data());
}

}  // namespace

// A chroma plane has width / 2 samples, packed four to a texel, hence the 8; its rows are halved,
// hence the even height. 1920x1080 passes, while a width of 1924 fails, as 962 chroma samples
// would need 240.5 texels.
bool fitsPlanarOutput(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width % 8 == 0 && height % 2 == 0;
}

// An unsuitable size throws before any GL object is made; a program, framebuffer or GL failure
// returns false. Objects made before a false return stay in the members for release() to delete.
// Starting again without release() would overwrite their names and lose them.
bool PlanarFrameReader::start(const VideoColour& colour, std::uint32_t width, std::uint32_t height,
                              std::string& error) {
    if (!fitsPlanarOutput(width, height))
        throw std::invalid_argument("4:2:0 planes read back from GL need a width that is a multiple of 8 and an "
                                    "even, non-zero height");
    const headless::GlFunctions& gl = headless::currentGl("the output's colour conversion");
    // Stored before the first step that can return false, because release() does nothing while gl_
    // is null. The size must also be set before frameBytes() is used below.
    gl_ = &gl;
    width_ = width;
    height_ = height;
    lumaProgram_ = buildColourProgram(gl, kRgbaToLumaFragmentShader, "", "output colour conversion (Y)", error);
    if (!lumaProgram_) return false;
    chromaProgram_ =
        buildColourProgram(gl, kRgbaToChromaFragmentShader, "", "output colour conversion (Cb, Cr)", error);
    if (!chromaProgram_) return false;

    ScopedColourPassState state(gl);
    gl.GenVertexArrays(1, &vertexArray_);
    const bool complete = makePlaneTargets(gl, width, height, planes_, lumaFramebuffer_, chromaFramebuffer_);
    makePackBuffers(gl, buffers_, frameBytes());
    setConversionUniforms(gl, colour, height, lumaProgram_, chromaProgram_);
    // GL keeps an error recorded until it is read, so one check here covers the setup calls above.
    if (const GLenum problem = gl.GetError(); !complete || problem != GL_NO_ERROR) {
        error = "the output's colour conversion could not be set up" +
                (complete ? " (GL error " + std::to_string(problem) + ")" : std::string(": incomplete framebuffer"));
        return false;
    }
    return true;
}

// The new frame is drawn and copied before the old one is handed over. The first push copies into
// buffer 0 and delivers nothing; the second copies into buffer 1 and delivers buffer 0; a flush()
// then delivers buffer 1.
bool PlanarFrameReader::push(const headless::HostFramebuffer& frame, const Deliver& deliver) {
    const headless::GlFunctions& gl = *gl_;
    if (frame.width() != width_ || frame.height() != height_)
        throw std::logic_error("the framebuffer's size differs from the output's");
    {
        // The block closes both state scopes before deliver is called; deliverPending() saves and
        // restores the one binding it changes.
        ScopedColourPassState state(gl);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, frame.colourTexture());
        // No vertex attributes are set up, but a core profile still refuses to draw without a
        // vertex array bound.
        gl.BindVertexArray(vertexArray_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, lumaFramebuffer_);
        gl.Viewport(0, 0, GLsizei(width_ / 4), GLsizei(height_));
        gl.UseProgram(lumaProgram_);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        gl.BindFramebuffer(GL_FRAMEBUFFER, chromaFramebuffer_);
        // The viewport matches the target, one fragment to a texel: a 1920x1080 picture gives
        // 480x1080 for Y and 240x540 for each chroma plane.
        gl.Viewport(0, 0, GLsizei(width_ / 8), GLsizei(height_ / 2));
        gl.UseProgram(chromaProgram_);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);

        // The three planes, one after another, into this frame's pixel buffer.
        headless::ScopedPackState pack(gl);
        // While a pack buffer is bound, the last argument of ReadPixels is a byte offset into it,
        // and the call need not wait for the pixels.
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
        // For 1920x1080, Y takes 2073600 bytes and each chroma plane 518400, so Cb starts at
        // 2073600 and Cr at 2592000, and the frame ends at 3110400, which is frameBytes().
        const std::size_t lumaBytes = std::size_t(width_) * height_, chromaBytes = lumaBytes / 4;
        // The chroma framebuffer is still bound for reading after its draw, so the luma one has to
        // be bound again.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, lumaFramebuffer_);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.ReadPixels(0, 0, GLsizei(width_ / 4), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, chromaFramebuffer_);
        for (int plane = 0; plane < 2; ++plane) {
            gl.ReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + plane));
            gl.ReadPixels(0, 0, GLsizei(width_ / 8), GLsizei(height_ / 2), GL_RGBA, GL_UNSIGNED_BYTE,
                          reinterpret_cast<void*>(lumaBytes + plane * chromaBytes));
        }
    }
    // This must run before next_ flips, since deliverPending() finds the older frame at next_ ^ 1.
    // Flipped first, it would map the buffer just filled and deliver the wrong frame.
    const bool handedOver = deliverPending(deliver);
    next_ ^= 1;
    // Set even when deliver refused the older frame, as the new one has been copied and now waits
    // in its buffer.
    pending_ = true;
    return handedOver;
}

// With nothing waiting this returns true without calling deliver, so a second flush() in a row
// does no harm.
bool PlanarFrameReader::flush(const Deliver& deliver) { return deliverPending(deliver); }

// Maps the buffer that the next push does not copy into: the frame pushed before.
bool PlanarFrameReader::deliverPending(const Deliver& deliver) {
    if (!pending_) return true;
    // Cleared before the attempt, so a frame that cannot be mapped or is refused is not offered
    // again.
    pending_ = false;
    const headless::GlFunctions& gl = *gl_;
    GLint packBuffer = 0;
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_ ^ 1]);
    // Mapping for reading waits until GL has finished the copy into this buffer, which has had a
    // whole push to complete when called from push().
    const void* bytes = gl.MapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(frameBytes()), GL_MAP_READ_BIT);
    // A failed mapping gives false without calling deliver. The pointer is valid only until the
    // unmap below, so deliver must use or copy the bytes before it returns.
    const bool delivered = bytes && deliver(static_cast<const std::uint8_t*>(bytes), frameBytes());
    // Unmapped even after a refusal, because a later ReadPixels into a buffer still mapped this
    // way would be a GL error.
    if (bytes) gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    return delivered;
}

// Works after a start() that stopped halfway, since names still zero are skipped. A repeated call
// returns at once because gl_ is null by then.
void PlanarFrameReader::release() {
    if (!gl_) return;
    const headless::GlFunctions& gl = *gl_;
    for (GLuint& buffer : buffers_)
        if (buffer) gl.DeleteBuffers(1, &buffer), buffer = 0;
    for (GLuint* framebuffer : {&lumaFramebuffer_, &chromaFramebuffer_})
        if (*framebuffer) gl.DeleteFramebuffers(1, framebuffer), *framebuffer = 0;
    for (GLuint& plane : planes_)
        if (plane) gl.DeleteTextures(1, &plane), plane = 0;
    if (vertexArray_) gl.DeleteVertexArrays(1, &vertexArray_), vertexArray_ = 0;
    for (GLuint* program : {&lumaProgram_, &chromaProgram_})
        if (*program) gl.DeleteProgram(*program), *program = 0;
    pending_ = false;
    gl_ = nullptr;
}

}  // namespace ffglhost
