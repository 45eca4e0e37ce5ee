/*
 * Compiles shader texts into a GL program, or joins one already linked from the same texts in the
 * current context, and sets its uniforms by name. Compile first gives up the program held so far,
 * then asks the registry, and compiles and links only on a miss. The object keeps the registry
 * entry that counts it as a user, the program name and a cache of uniform locations; Release
 * resets the three together. Compile and Release need the owning GL context current to do their
 * full work.
 */
#include "host/ShaderProgram.h"

#include "platform/DiagnosticOutput.h"

namespace host {
namespace {

constexpr GLsizei kMaxLinkLogCharacters = 1023;

// GL's reported length counts the terminating null, while `written` does not: for the log "bad"
// the length is 4, `written` is 3, and the resize drops the trailing null.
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

// Longer logs are cut to 1023 characters, which leaves room for the terminating null.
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

// Pass 0 as `program` when the shaders were not attached yet. An attached shader is only marked
// for deletion by glDeleteShader, so it is detached first.
void deleteShaders(const std::vector<GLuint>& shaders, GLuint program) {
    for (GLuint shader : shaders) {
        if (program) glDetachShader(program, shader);
        glDeleteShader(shader);
    }
}

}  // namespace

// Makes no GL calls, so it needs no current context: it only gives up this object's place in the
// registry. Call Release beforehand to have the last user's program deleted.
ShaderProgram::~ShaderProgram() {
    if (entry != 0) ProgramRegistry::Instance().Release(entry, nullptr);
}

// The separators keep apart texts that would join to the same string. Vertex "V", no geometry,
// fragment "F" and output "a" give V, \x01, \x01, F, \x01, a, \x02. Output order counts, since it
// also sets the order of the captured data.
std::string ShaderProgram::KeyText(const std::string& vertexText, const std::string& geometryText,
                                   const std::string& fragmentText, const std::vector<std::string>& feedbackOutputs) {
    std::string key;
    key.reserve(vertexText.size() + geometryText.size() + fragmentText.size() + 3);
    key += vertexText;
    key += '\x01';
    key += geometryText;
    key += '\x01';
    key += fragmentText;
    key += '\x01';
    for (const std::string& output : feedbackOutputs) {
        key += output;
        key += '\x02';
    }
    return key;
}

bool ShaderProgram::Compile(const std::string& vertexText, const std::string& geometryText,
                            const std::string& fragmentText, const std::vector<std::string>& feedbackOutputs) {
    // A fragment stage may be left out only when outputs are captured by transform feedback. Texts
    // refused here leave the current program in place.
    if (vertexText.empty() || (fragmentText.empty() && feedbackOutputs.empty())) return false;
    // From here on a failure leaves the object without a program. If this object was the last
    // user, compiling the same texts again links them anew, as the entry is gone before the
    // lookup.
    Release();

    const platform::GlContextId context = platform::currentGlContext();
    std::string key = KeyText(vertexText, geometryText, fragmentText, feedbackOutputs);
    ProgramRegistry& registry = ProgramRegistry::Instance();
    const ProgramRegistry::Acquired existing = registry.AcquireExisting(context, key);
    if (existing.entry != 0) {
        entry = existing.entry;
        program = existing.program;
        return true;
    }

    std::vector<GLuint> shaders;
    const struct {
        GLenum stage;
        const std::string& text;
        const char* prefix;
    } stages[] = {
        {GL_VERTEX_SHADER, vertexText, "Vertex Shader error: "},
        {GL_GEOMETRY_SHADER, geometryText, "Geometry Shader error: "},
        {GL_FRAGMENT_SHADER, fragmentText, "Fragment Shader error: "},
    };
    for (const auto& stage : stages) {
        if (stage.text.empty()) continue;
        const GLuint shader = compileStage(stage.stage, stage.text, stage.prefix);
        if (shader == 0) {
            deleteShaders(shaders, 0);
            return false;
        }
        shaders.push_back(shader);
    }

    const GLuint linked = glCreateProgram();
    if (linked == 0) {
        platform::writeDiagnostic("Fragment Shader error: could not create a program object");
        deleteShaders(shaders, 0);
        return false;
    }
    for (GLuint shader : shaders) glAttachShader(linked, shader);
    // The captured outputs take effect at link time, so they must be named before glLinkProgram.
    // The name pointers refer to strings in `feedbackOutputs`, which outlives the call.
    if (!feedbackOutputs.empty()) {
        std::vector<const GLchar*> names;
        names.reserve(feedbackOutputs.size());
        for (const std::string& name : feedbackOutputs) names.push_back(name.c_str());
        glTransformFeedbackVaryings(linked, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(linked);
    GLint linkStatus = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &linkStatus);
    if (linkStatus != GL_TRUE) {
        platform::writeDiagnostic("Fragment Shader error: " + programInfoLog(linked));
        deleteShaders(shaders, linked);
        glDeleteProgram(linked);
        return false;
    }
    // The linked program keeps its executable, so the shaders are no longer needed.
    deleteShaders(shaders, linked);

    entry = registry.Add(context, std::move(key), linked);
    program = linked;
    return true;
}

void ShaderProgram::Release() {
    if (entry != 0) {
        platform::GlContextId owner = nullptr;
        const GLuint lastProgram = ProgramRegistry::Instance().Release(entry, &owner);
        // Program names are per context: deleting by name while another context is current
        // would hit an unrelated program there.
        if (lastProgram != 0 && owner == platform::currentGlContext() && glIsProgram(lastProgram))
            glDeleteProgram(lastProgram);
    }
    // Locations belong to one linked program; a cached one kept past this point could address a
    // different uniform in the next program.
    entry = 0;
    program = 0;
    uniformLocations.clear();
}

// Caches misses too: a name the program lacks is stored as -1, so GL is asked about it once per
// program.
GLint ShaderProgram::FindUniform(std::string_view name) {
    if (program == 0) return -1;
    auto found = uniformLocations.find(name);
    if (found != uniformLocations.end()) return found->second;
    // A string_view need not end in a null, which glGetUniformLocation requires.
    const std::string ownedName(name);
    const GLint location = glGetUniformLocation(program, ownedName.c_str());
    uniformLocations.emplace(ownedName, location);
    return location;
}

// Like the other overloads, writes to the program currently in use, so this one must be bound
// first. A name without a location is skipped silently, as happens when the compiler removed an
// unused uniform.
void ShaderProgram::Set(std::string_view name, float value) {
    const GLint location = FindUniform(name);
    if (location >= 0) glUniform1f(location, value);
}

// Also the overload for samplers, which take their texture unit as an integer.
void ShaderProgram::Set(std::string_view name, int value) {
    const GLint location = FindUniform(name);
    if (location >= 0) glUniform1i(location, value);
}

void ShaderProgram::Set(std::string_view name, float x, float y) {
    const GLint location = FindUniform(name);
    if (location >= 0) glUniform2f(location, x, y);
}

void ShaderProgram::Set(std::string_view name, float x, float y, float z, float w) {
    const GLint location = FindUniform(name);
    if (location >= 0) glUniform4f(location, x, y, z, w);
}

}  // namespace host
