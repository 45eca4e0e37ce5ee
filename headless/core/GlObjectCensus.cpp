/*
 * Counts live GL objects by probing the names 1..nameRange, and adds up the bytes held by 2D
 * textures and buffers. GlObjectCensus::take() runs one pass over the range per kind, then
 * MeasureMemory makes a further pass that binds each texture and buffer to read its sizes.
 * growth() compares two such results entry by entry, which works because the kinds table fixes
 * their order.
 */
#include "headless/core/GlObjectCensus.h"

#include "headless/gl/CurrentGl.h"

namespace headless {

namespace {

// Bytes of the 2D texture bound now, over its levels; 0 for one that is not 2D.
long long BoundTextureBytes(const GlFunctions& gl) {
    long long bytes = 0;
    for (GLint level = 0; level < 16; ++level) {
        GLint width = 0, height = 0, bits = 0;
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        // A level that was never defined reports size 0, so the walk ends at the first gap; a
        // 256x256 texture with a full chain stops at level 9.
        if (width <= 0 || height <= 0) break;
        for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE,
                            GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE}) {
            GLint componentBits = 0;
            gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, size, &componentBits);
            bits += componentBits;
        }
        // Width is widened before multiplying so that a large level cannot overflow an int:
        // 1024x1024 with 32 bits per texel gives 33554432 bits, or 4194304 bytes.
        bytes += static_cast<long long>(width) * height * bits / 8;
    }
    return bytes;
}

// What the textures and buffers named 1..nameRange hold. A name that is another kind of texture
// than 2D is left out (binding it leaves an error, taken back here).
void MeasureMemory(const GlFunctions& gl, unsigned nameRange, GlObjectCensus& census) {
    // Errors pending from earlier calls are dropped first, since the check after BindTexture must
    // report on that bind alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLint texture = 0, buffer = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    gl.GetIntegerv(GL_COPY_READ_BUFFER_BINDING, &buffer);
    for (GLuint name = 1; name <= nameRange; ++name) {
        if (gl.IsTexture(name)) {
            gl.BindTexture(GL_TEXTURE_2D, name);
            if (gl.GetError() == GL_NO_ERROR) census.textureBytes += BoundTextureBytes(gl);
        }
        if (gl.IsBuffer(name)) {
            GLint size = 0;
            // Binding to the copy-read target leaves vertex array and drawing state alone.
            gl.BindBuffer(GL_COPY_READ_BUFFER, name);
            gl.GetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
            census.bufferBytes += size;
        }
    }
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl.BindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(buffer));
}

}  // namespace

GlObjectCensus GlObjectCensus::take(unsigned nameRange) {
    const GlFunctions& gl = currentGl("GL object census");
    const struct {
        const char* name;
        GLboolean (*is)(const GlFunctions&, GLuint);
    } kinds[] = {
        {"textures", [](const GlFunctions& f, GLuint n) { return f.IsTexture(n); }},
        {"framebuffers", [](const GlFunctions& f, GLuint n) { return f.IsFramebuffer(n); }},
        {"renderbuffers", [](const GlFunctions& f, GLuint n) { return f.IsRenderbuffer(n); }},
        {"buffers", [](const GlFunctions& f, GLuint n) { return f.IsBuffer(n); }},
        {"vertex arrays", [](const GlFunctions& f, GLuint n) { return f.IsVertexArray(n); }},
        {"programs", [](const GlFunctions& f, GLuint n) { return f.IsProgram(n); }},
        {"shaders", [](const GlFunctions& f, GLuint n) { return f.IsShader(n); }},
        {"queries", [](const GlFunctions& f, GLuint n) { return f.IsQuery(n); }},
        {"samplers", [](const GlFunctions& f, GLuint n) { return f.IsSampler(n); }},
    };
    GlObjectCensus census;
    for (const auto& kind : kinds) {
        long count = 0;
        // glIsTexture, for one, answers false for a name generated but never bound, so such a name
        // is not counted.
        for (GLuint name = 1; name <= nameRange; ++name) count += kind.is(gl, name) ? 1 : 0;
        census.kinds.push_back({kind.name, count});
    }
    MeasureMemory(gl, nameRange, census);
    return census;
}

std::string growth(const GlObjectCensus& before, const GlObjectCensus& after) {
    std::string text;
    for (std::size_t i = 0; i < before.kinds.size() && i < after.kinds.size(); ++i) {
        // Only the net change shows: one texture freed and another made gives no entry, and kinds
        // that shrank are passed over.
        const long grown = after.kinds[i].count - before.kinds[i].count;
        if (grown > 0) text += (text.empty() ? "" : ", ") + after.kinds[i].name + " +" + std::to_string(grown);
    }
    return text;
}

}  // namespace headless
