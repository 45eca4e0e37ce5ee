/*
 * Uploads a frame's planes as textures, converts them in one draw into an integer target, and
 * moves the result into the input texture through a pixel buffer, so the converted pixels stay
 * within GL. start() fixes the layout, size and colour, bakes the layout into the shader as
 * defines and sets the uniforms once; convert() then only uploads, draws and copies. convert()
 * needs a successful start(), and release() deletes whatever start() managed to make.
 */
#include "headless/media/PlanarInputConverter.h"

#include "headless/gl/CurrentGl.h"
#include "headless/gl/GlStateScopes.h"
#include "headless/media/ColourPassGl.h"
#include "headless/media/ColourShaders.h"

#include <stdexcept>

namespace ffglhost {

bool PlanarInputConverter::start(const PlanarLayout& layout, const VideoColour& colour, std::uint32_t width,
                                 std::uint32_t height, bool premultiply, std::string& error) {
    // Thrown before any GL work, because the texture widths below are divided by four and a
    // remainder would lose samples.
    if (!layout.fitsFourSampleTexels(width))
        throw std::invalid_argument("planes converted in GL need widths that are multiples of four");
    const headless::GlFunctions& gl = headless::currentGl("the input's colour conversion");
    // Set before anything can fail, so that release() also cleans up after a start() that returned
    // false.
    gl_ = &gl;
    layout_ = layout;
    width_ = width;
    height_ = height;
    // A define is written as 1 or 0 rather than left out, one to a line. yuv420p10le gives 1, 1, 0
    // and 0: with no alpha plane, PREMULTIPLY is 0 whatever the caller asked for.
    const auto define = [](const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); };
    const std::string defines = define("CHROMA_SHIFT_X", layout.chromaShiftX > 0) +
                                define("CHROMA_SHIFT_Y", layout.chromaShiftY > 0) +
                                define("HAS_ALPHA", layout.hasAlpha) +
                                define("PREMULTIPLY", premultiply && layout.hasAlpha);
    program_ = buildColourProgram(gl, kPlanesToRgbaFragmentShader, defines, "input colour conversion", error);
    if (!program_) return false;

    ScopedColourPassState state(gl);
    gl.GenVertexArrays(1, &vertexArray_);
    // The converted pixels, four to an integer texel, and the buffer they pass through on
    // their way into the input texture.
    gl.GenTextures(1, &converted_);
    gl.ActiveTexture(GL_TEXTURE0);
    // Each 32-bit component holds one whole RGBA8 pixel. An integer format stores those bits
    // exactly, where a normalized or float one could alter them.
    makeExactTexture(gl, converted_, GL_RGBA32UI, width / 4, height, GL_RGBA_INTEGER, GL_UNSIGNED_INT);
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, converted_, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLint packBuffer = 0;
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    gl.GenBuffers(1, &pixels_);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
    // Four bytes a pixel, which equals 16 bytes a texel: for 1920x1080, 480 x 1080 x 16 = 8294400
    // = 1920 x 1080 x 4. Both the write and the read of this buffer are done by GL, hence the copy
    // usage.
    gl.BufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(std::size_t(width) * height * 4), nullptr, GL_STREAM_COPY);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    const bool wide = layout.bitsPerSample > 8;
    const int planeCount = layout.hasAlpha ? 4 : 3;
    // Without alpha the fourth name stays 0, and release() skips it.
    gl.GenTextures(planeCount, planes_.data());
    for (int plane = 0; plane < planeCount; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        makeExactTexture(gl, planes_[plane], wide ? GL_RGBA16 : GL_RGBA8,
                         (chroma ? layout.chromaWidth(width) : width) / 4,
                         chroma ? layout.chromaHeight(height) : height, GL_RGBA,
                         wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE);
    }

    gl.UseProgram(program_);
    const char* samplers[] = {"lumaPlane", "cbPlane", "crPlane", "alphaPlane"};
    // The unit numbers are the plane indices that convert() binds to. If the program has no active
    // alphaPlane its location is -1, which GL ignores, so all four can be set regardless of the
    // layout.
    for (int unit = 0; unit < 4; ++unit) gl.Uniform1i(gl.GetUniformLocation(program_, samplers[unit]), unit);
    const auto matrix = yuvToRgbMatrix(colour, layout.bitsPerSample);
    // GL_FALSE because the matrix is already column-major.
    gl.UniformMatrix4fv(gl.GetUniformLocation(program_, "yuvToRgb"), 1, GL_FALSE, matrix.data());
    gl.Uniform1i(gl.GetUniformLocation(program_, "pictureHeight"), GLint(height));
    const float alphaTop = float((1 << layout.bitsPerSample) - 1);
    // A 16-bit texture reads as sample / 65535, so a 10-bit opaque alpha of 1023 would come out
    // near 0.016; multiplying by 65535 / 1023 brings it back to 1. 8-bit alpha already reads as 0
    // to 1.
    gl.Uniform1f(gl.GetUniformLocation(program_, "alphaScale"), wide ? 65535.0f / alphaTop : 1.0f);
    if (const GLenum problem = gl.GetError(); !complete || problem != GL_NO_ERROR) {
        error = "the input's colour conversion could not be set up" +
                (complete ? " (GL error " + std::to_string(problem) + ")" : std::string(": incomplete framebuffer"));
        return false;
    }
    return true;
}

// A texture of another size is a caller's error and throws before GL is touched. The plane
// textures, target and buffer are reused from frame to frame.
void PlanarInputConverter::convert(const std::uint8_t* frame, const headless::InputTexture& target) {
    const headless::GlFunctions& gl = *gl_;
    if (target.width() != width_ || target.height() != height_)
        throw std::logic_error("the input texture's size differs from its video's");
    ScopedColourPassState state(gl);
    {
        // This upload reads from the caller's memory while the last one reads from a buffer, so
        // each has its own unpack scope.
        headless::ScopedUnpackState unpack(gl);
        const auto offsets = layout_.planeOffsets(width_, height_);
        const GLenum type = layout_.bitsPerSample > 8 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
        for (int plane = 0; plane < (layout_.hasAlpha ? 4 : 3); ++plane) {
            const bool chroma = plane == 1 || plane == 2;
            // Plane n is left bound to unit n for the draw, matching the sampler uniforms set in
            // start().
            gl.ActiveTexture(GLenum(GL_TEXTURE0 + plane));
            gl.BindTexture(GL_TEXTURE_2D, planes_[plane]);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei((chroma ? layout_.chromaWidth(width_) : width_) / 4),
                             GLsizei(chroma ? layout_.chromaHeight(height_) : height_), GL_RGBA, type,
                             frame + offsets[plane]);
        }
    }
    // GL_FRAMEBUFFER binds for both drawing and reading, so the ReadPixels below takes its pixels
    // from this same target.
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.Viewport(0, 0, GLsizei(width_ / 4), GLsizei(height_));
    gl.UseProgram(program_);
    gl.BindVertexArray(vertexArray_);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);

    // The integer texels' bytes are the pixels': copy them, through the buffer, into the
    // picture's rectangle of the input texture.
    {
        headless::ScopedPackState pack(gl);
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        // An integer target can only be read with an integer format, and the matching type copies
        // the bits unchanged. The null pointer is offset 0 in the bound buffer.
        gl.ReadPixels(0, 0, GLsizei(width_ / 4), GLsizei(height_), GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
    }
    headless::ScopedUnpackState unpack(gl);
    // The same bytes are now taken as RGBA8: a row of 480 texels at 16 bytes becomes 1920 pixels
    // at 4 bytes, 7680 bytes either way.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, pixels_);
    gl.ActiveTexture(GL_TEXTURE0);
    // This replaces the Y plane on unit 0, so it has to follow the draw.
    gl.BindTexture(GL_TEXTURE_2D, target.handle());
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Safe to repeat, and works after a partial start(): zero names are skipped and gl_ is cleared
// last.
void PlanarInputConverter::release() {
    if (!gl_) return;
    const headless::GlFunctions& gl = *gl_;
    for (GLuint& plane : planes_)
        if (plane) gl.DeleteTextures(1, &plane), plane = 0;
    if (framebuffer_) gl.DeleteFramebuffers(1, &framebuffer_), framebuffer_ = 0;
    if (converted_) gl.DeleteTextures(1, &converted_), converted_ = 0;
    if (pixels_) gl.DeleteBuffers(1, &pixels_), pixels_ = 0;
    if (vertexArray_) gl.DeleteVertexArrays(1, &vertexArray_), vertexArray_ = 0;
    if (program_) gl.DeleteProgram(program_), program_ = 0;
    gl_ = nullptr;
}

}  // namespace ffglhost
