// The compile operation every GL program of the plug-in goes through, registered as the
// module's program linker: identical texts in one GL context share one linked program through
// the program registry, and each compile or link error is written as one diagnostic text.
#include <GL/glew.h>

#include <cstdint>
#include <cstring>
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

// Starts compiling one stage; 0 after writing the diagnostic when no shader object can be made.
GLuint startStage(GLenum stage, const std::string& text, const char* diagnosticPrefix) {
    GLuint shader = glCreateShader(stage);
    if (shader == 0) {
        platform::writeDiagnostic(std::string(diagnosticPrefix) + "could not create a shader object");
        return 0;
    }
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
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

// A program whose stages were handed to the driver and whose link was asked for, nothing of
// it checked yet (checking waits for the driver).
struct StartedLink {
    GLuint program = 0;
    std::vector<GLuint> shaders;
};

// Starts compiling the stages of `texts` and linking them; {0, {}} after writing the
// diagnostic when GL cannot make the objects.
StartedLink startCompileAndLink(const ffglex::ProgramTexts& texts) {
    StartedLink started;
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
        const GLuint shader = startStage(stage.stage, stage.text, stage.prefix);
        if (shader == 0) {
            deleteShaders(started.shaders, 0);
            return {};
        }
        started.shaders.push_back(shader);
    }
    started.program = glCreateProgram();
    if (started.program == 0) {
        platform::writeDiagnostic("Fragment Shader error: could not create a program object");
        deleteShaders(started.shaders, 0);
        return {};
    }
    for (GLuint shader : started.shaders) glAttachShader(started.program, shader);
    if (!texts.feedbackOutputs.empty()) {
        std::vector<const GLchar*> names;
        names.reserve(texts.feedbackOutputs.size());
        for (const std::string& name : texts.feedbackOutputs) names.push_back(name.c_str());
        glTransformFeedbackVaryings(started.program, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(started.program);
    return started;
}

// Checks a started link (waiting for the driver if it is still at work): true when every stage
// compiled and the program linked. Otherwise writes one diagnostic, for the first stage that
// failed or for the link, and deletes the program. The shaders are deleted either way.
bool finishLink(const StartedLink& started) {
    static const char* const prefixes[] = {"Vertex Shader error: ", "Geometry Shader error: ", "Fragment Shader error: "};
    for (GLuint shader : started.shaders) {
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE) continue;
        GLint stage = GL_FRAGMENT_SHADER;
        glGetShaderiv(shader, GL_SHADER_TYPE, &stage);
        const char* prefix = stage == GL_VERTEX_SHADER ? prefixes[0] : stage == GL_GEOMETRY_SHADER ? prefixes[1] : prefixes[2];
        platform::writeDiagnostic(prefix + shaderInfoLog(shader));
        deleteShaders(started.shaders, started.program);
        glDeleteProgram(started.program);
        return false;
    }
    GLint linkStatus = GL_FALSE;
    glGetProgramiv(started.program, GL_LINK_STATUS, &linkStatus);
    deleteShaders(started.shaders, started.program);
    if (linkStatus != GL_TRUE) {
        platform::writeDiagnostic("Fragment Shader error: " + programInfoLog(started.program));
        glDeleteProgram(started.program);
        return false;
    }
    return true;
}

// Whether the driver can say, without waiting, that a link is done.
bool completionStatusOffered() {
    static const platform::GlContextId unknown = reinterpret_cast<platform::GlContextId>(~std::uintptr_t{0});
    static platform::GlContextId askedFor = unknown;
    static bool offered = false;
    const platform::GlContextId context = platform::currentGlContext();
    if (context == askedFor) return offered;
    askedFor = context;
    offered = false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count && !offered; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        offered = name && (std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0 ||
                           std::strcmp(name, "GL_ARB_parallel_shader_compile") == 0);
    }
    return offered;
}

// Lets the driver compile on as many threads as it likes while the links are started, where the
// host had turned that off, and puts the host's setting back.
class DriverCompilerThreads {
public:
    DriverCompilerThreads() {
        if (!completionStatusOffered() || glMaxShaderCompilerThreadsKHR == nullptr) return;
        glGetIntegerv(GL_MAX_SHADER_COMPILER_THREADS_KHR, &hostThreads);
        if (hostThreads == 0) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
    }
    ~DriverCompilerThreads() {
        if (hostThreads == 0) glMaxShaderCompilerThreadsKHR(0);
    }
    DriverCompilerThreads(const DriverCompilerThreads&) = delete;
    DriverCompilerThreads& operator=(const DriverCompilerThreads&) = delete;

private:
    GLint hostThreads = -1;
};

// Compiles and links `texts`; 0 after writing the diagnostic when a stage or the link fails.
GLuint compileAndLink(const ffglex::ProgramTexts& texts) {
    const StartedLink started = startCompileAndLink(texts);
    if (started.program == 0) return 0;
    return finishLink(started) ? started.program : 0;
}

class SharedProgramCompiler final : public ffglex::ProgramLinker {
public:
    Linked Link(const ffglex::ProgramTexts& texts) override {
        const platform::GlContextId context = platform::currentGlContext();
        std::string key = keyText(texts);
        ProgramRegistry& registry = ProgramRegistry::Instance();
        const ProgramRegistry::Acquired existing = registry.AcquireExisting(context, key);
        if (existing.entry != 0) {
            // Someone started this link and has not finished it: finish it here, waiting.
            if (existing.started && Finish(existing.entry) != Progress::Linked) return {};
            return {existing.entry, existing.program};
        }

        // Compiled outside the registry's lock: two identical compiles racing in two threads
        // may both link, which only costs a second entry.
        const GLuint program = compileAndLink(texts);
        if (program == 0) return {};
        return {registry.Add(context, std::move(key), program), program};
    }

    Linked Start(const ffglex::ProgramTexts& texts) override {
        const platform::GlContextId context = platform::currentGlContext();
        std::string key = keyText(texts);
        ProgramRegistry& registry = ProgramRegistry::Instance();
        const ProgramRegistry::Acquired existing = registry.AcquireExisting(context, key);
        if (existing.entry != 0) return {existing.entry, existing.program};
        StartedLink started;
        {
            DriverCompilerThreads threads;
            started = startCompileAndLink(texts);
        }
        if (started.program == 0) return {};
        return {registry.AddStarted(context, std::move(key), started.program, std::move(started.shaders)),
                started.program};
    }

    Progress Poll(Ticket ticket) override {
        ProgramRegistry& registry = ProgramRegistry::Instance();
        if (!registry.IsStarted(ticket)) return registry.UserCount(ticket) > 0 ? Progress::Linked : Progress::Failed;
        if (completionStatusOffered()) {
            GLint done = GL_TRUE;
            glGetProgramiv(registry.ProgramOf(ticket), GL_COMPLETION_STATUS_KHR, &done);
            if (done != GL_TRUE) return Progress::Compiling;
        }
        return Finish(ticket);
    }

    void Release(Ticket ticket) override {
        platform::GlContextId owner = nullptr;
        std::vector<GLuint> unfinishedShaders;
        const GLuint lastProgram = ProgramRegistry::Instance().Release(ticket, &owner, &unfinishedShaders);
        // Program names are per context: deleting by name while another context is current
        // would hit an unrelated program there.
        if (lastProgram != 0 && owner == platform::currentGlContext() && glIsProgram(lastProgram)) {
            deleteShaders(unfinishedShaders, lastProgram);
            glDeleteProgram(lastProgram);
        }
    }

    void Abandon(Ticket ticket) override { ProgramRegistry::Instance().Release(ticket, nullptr); }

private:
    // Checks the started link of `ticket`'s entry (waiting for the driver if need be). A failed
    // one is reported once and its entry dropped, whoever else holds it.
    Progress Finish(Ticket ticket) {
        ProgramRegistry& registry = ProgramRegistry::Instance();
        StartedLink started;
        if (!registry.TakeStarted(ticket, started.shaders))
            return registry.UserCount(ticket) > 0 ? Progress::Linked : Progress::Failed;
        started.program = registry.ProgramOf(ticket);
        if (finishLink(started)) return Progress::Linked;
        registry.Discard(ticket, nullptr);  // finishLink deleted the program
        return Progress::Failed;
    }
};

// Stateless, with a trivial destructor: it stays usable while the host runs its static
// destructors.
SharedProgramCompiler compiler;
const ffglex::ProgramLinker::Registration registration(compiler);

}  // namespace
}  // namespace host
