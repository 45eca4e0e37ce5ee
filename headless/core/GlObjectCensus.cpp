#include "headless/core/GlObjectCensus.h"

#include "headless/gl/CurrentGl.h"

namespace headless {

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
        for (GLuint name = 1; name <= nameRange; ++name) count += kind.is(gl, name) ? 1 : 0;
        census.kinds.push_back({kind.name, count});
    }
    return census;
}

std::string growth(const GlObjectCensus& before, const GlObjectCensus& after) {
    std::string text;
    for (std::size_t i = 0; i < before.kinds.size() && i < after.kinds.size(); ++i) {
        const long grown = after.kinds[i].count - before.kinds[i].count;
        if (grown > 0) text += (text.empty() ? "" : ", ") + after.kinds[i].name + " +" + std::to_string(grown);
    }
    return text;
}

}  // namespace headless
