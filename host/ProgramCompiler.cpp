// The compile operation every GL program of the plug-in goes through, registered as the
// module's program linker: identical texts in one GL context share one linked program through
// the program registry, and each compile or link error is written as one diagnostic text.
#include <GL/glew.h>

#include <string>
#include <utility>
#include <vector>

#include "ffglex/ProgramLinker.h"
#include "host/ProgramRegistry.h"
#include "platform/DiagnosticOutput.h"

namespace host {
namespace {

constexpr GLsizei kMaxLinkLogCharacters = 1023;

std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

std::string programInfoLog(GLuint program) {
    char log[kMaxLinkLogCharacters + 1] = {};
    GLsizei written = 0;
    glGetProgramInfoLog(program, sizeof(log), &written, log);
    return std::string(log, static_cast<std::size_t>(written));
}

// Compiles one stage; 0 after writing "<prefix>error: <log>" when it does not compile.
GLuint compileStage(GLenum stage, const std::string& text, const char* diagnosticPrefix) {
    GLuint shader = glCreateShader(stage);
    if (shader == 0) {
        platform::writeDiagnostic(std::string(diagnosticPrefix) + "could not create a shader object");
        return 0;
    }
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        platform::writeDiagnostic(diagnosticPrefix + shaderInfoLog(shader));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void deleteShaders(const std::vector<GLuint>& shaders, GLuint program) {
    for (GLuint shader : shaders) {
        if (program) glDetachShader(program, shader);
        glDeleteShader(shader);
    }
}

// Registry key of a set of texts: each text (and each output name) with its separator.
std::string keyText(const ffglex::ProgramTexts& texts) {
    std::string key;
    key.reserve(texts.vertex.size() + texts.geometry.size() + texts.fragment.size() + 3);
    key += texts.vertex;
    key += '\x01';
    key += texts.geometry;
    key += '\x01';
    key += texts.fragment;
    key += '\x01';
    for (const std::string& output : texts.feedbackOutputs) {
        key += output;
        key += '\x02';
    }
    return key;
}

// Compiles and links `texts`; 0 after writing the diagnostic when a stage or the link fails.
GLuint compileAndLink(const ffglex::ProgramTexts& texts) {
    std::vector<GLuint> shaders;
    const struct {
        GLenum stage;
        const std::string& text;
        const char* prefix;
    } stages[] = {
        {GL_VERTEX_SHADER, texts.vertex, "Vertex Shader error: "},
        {GL_GEOMETRY_SHADER, texts.geometry, "Geometry Shader error: "},
        {GL_FRAGMENT_SHADER, texts.fragment, "Fragment Shader error: "},
    };
    for (const auto& stage : stages) {
        if (stage.text.empty()) continue;
        const GLuint shader = compileStage(stage.stage, stage.text, stage.prefix);
        if (shader == 0) {
            deleteShaders(shaders, 0);
            return 0;
        }
        shaders.push_back(shader);
    }

    const GLuint linked = glCreateProgram();
    if (linked == 0) {
        platform::writeDiagnostic("Fragment Shader error: could not create a program object");
        deleteShaders(shaders, 0);
        return 0;
    }
    for (GLuint shader : shaders) glAttachShader(linked, shader);
    if (!texts.feedbackOutputs.empty()) {
        std::vector<const GLchar*> names;
        names.reserve(texts.feedbackOutputs.size());
        for (const std::string& name : texts.feedbackOutputs) names.push_back(name.c_str());
        glTransformFeedbackVaryings(linked, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(linked);
    GLint linkStatus = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &linkStatus);
    if (linkStatus != GL_TRUE) {
        platform::writeDiagnostic("Fragment Shader error: " + programInfoLog(linked));
        deleteShaders(shaders, linked);
        glDeleteProgram(linked);
        return 0;
    }
    deleteShaders(shaders, linked);
    return linked;
}

class SharedProgramCompiler final : public ffglex::ProgramLinker {
public:
    Linked Link(const ffglex::ProgramTexts& texts) override {
        const platform::GlContextId context = platform::currentGlContext();
        std::string key = keyText(texts);
        ProgramRegistry& registry = ProgramRegistry::Instance();
        const ProgramRegistry::Acquired existing = registry.AcquireExisting(context, key);
        if (existing.entry != 0) return {existing.entry, existing.program};

        // Compiled outside the registry's lock: two identical compiles racing in two threads
        // may both link, which only costs a second entry.
        const GLuint program = compileAndLink(texts);
        if (program == 0) return {};
        return {registry.Add(context, std::move(key), program), program};
    }

    void Release(Ticket ticket) override {
        platform::GlContextId owner = nullptr;
        const GLuint lastProgram = ProgramRegistry::Instance().Release(ticket, &owner);
        // Program names are per context: deleting by name while another context is current
        // would hit an unrelated program there.
        if (lastProgram != 0 && owner == platform::currentGlContext() && glIsProgram(lastProgram))
            glDeleteProgram(lastProgram);
    }

    void Abandon(Ticket ticket) override { ProgramRegistry::Instance().Release(ticket, nullptr); }
};

// Stateless, with a trivial destructor: it stays usable while the host runs its static
// destructors.
SharedProgramCompiler compiler;
const ffglex::ProgramLinker::Registration registration(compiler);

}  // namespace
}  // namespace host
