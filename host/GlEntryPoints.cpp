#include "host/GlEntryPoints.h"

#include <GL/glew.h>

#include <mutex>

namespace host {
namespace {

// Every GL function the plug-in calls. GLEW makes each of these a pointer that stays null when
// the driver lacks it; the OpenGL 1.1 ones are exported by libGL itself.
#define VYR_GL_ENTRY_POINTS(X)                                                                          \
    X(glActiveTexture) X(glAttachShader) X(glBeginQuery) X(glBindBuffer) X(glBindFramebuffer)           \
    X(glBindTexture) X(glBindVertexArray) X(glBlendFunc) X(glBlitFramebuffer) X(glBufferData)           \
    X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glClientWaitSync) X(glColorMask)           \
    X(glCompileShader) X(glCreateProgram) X(glCreateShader) X(glDeleteBuffers)                          \
    X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteQueries) X(glDeleteShader) X(glDeleteSync)     \
    X(glDeleteTextures) X(glDeleteVertexArrays) X(glDetachShader) X(glDisable) X(glDrawArrays)          \
    X(glEnable) X(glEnableVertexAttribArray) X(glEndQuery) X(glFenceSync) X(glFramebufferTexture2D)     \
    X(glGenBuffers) X(glGenFramebuffers) X(glGenQueries) X(glGenTextures) X(glGenVertexArrays)          \
    X(glGetError) X(glGetFloatv) X(glGetIntegerv) X(glGetProgramInfoLog) X(glGetProgramiv)              \
    X(glGetQueryObjecti64v) X(glGetQueryObjectiv) X(glGetQueryObjectui64v) X(glGetShaderInfoLog)        \
    X(glGetShaderiv) X(glGetString) X(glGetStringi) X(glGetSynciv) X(glGetUniformLocation)              \
    X(glIsBuffer) X(glIsEnabled) X(glIsFramebuffer) X(glIsProgram) X(glIsQuery) X(glIsShader) X(glIsSync)             \
    X(glIsTexture) X(glIsVertexArray) X(glLinkProgram) X(glMapBufferRange) X(glPixelStorei)             \
    X(glQueryCounter) X(glReadBuffer) X(glReadPixels) X(glShaderSource) X(glTexImage2D)                 \
    X(glTexParameteri) X(glTexSubImage2D) X(glTransformFeedbackVaryings) X(glUniform1f)                 \
    X(glUniform1i) X(glUniform2f) X(glUniform2i) X(glUniform3f) X(glUniform3i) X(glUniform4f)           \
    X(glUniform4fv) X(glUniform1fv) X(glDrawBuffers) X(glClearBufferuiv) X(glBindBufferRange)          \
    X(glBindBufferBase) X(glGetIntegeri_v) X(glGetInteger64i_v) X(glGetUniformBlockIndex)              \
    X(glUniformBlockBinding) X(glGetFramebufferAttachmentParameteriv) X(glGetTexLevelParameteriv) X(glScissor) \
    X(glUnmapBuffer) X(glUseProgram) X(glVertexAttribPointer) X(glViewport)

struct EntryPoint {
    const char* name;
    const void* address;
};

std::vector<EntryPoint> currentEntryPoints() {
#define VYR_GL_ENTRY(name) {#name, reinterpret_cast<const void*>(name)},
    return {VYR_GL_ENTRY_POINTS(VYR_GL_ENTRY)};
#undef VYR_GL_ENTRY
}

}  // namespace

std::vector<std::string> RequiredGlEntryPoints() {
    std::vector<std::string> names;
    for (const EntryPoint& entry : currentEntryPoints()) names.emplace_back(entry.name);
    return names;
}

std::vector<std::string> MissingGlEntryPoints() {
    std::vector<std::string> missing;
    for (const EntryPoint& entry : currentEntryPoints())
        if (entry.address == nullptr) missing.emplace_back(entry.name);
    return missing;
}

bool EnsureGlEntryPoints() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        glewExperimental = GL_TRUE;  // core profiles do not list every extension GLEW looks for
        const GLenum result = glewInit();
        // glewInit may leave GL_INVALID_ENUM behind from asking a core context for its
        // extension string; the host must not see it.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
        // Also on GLEW_OK: a context too old for the functions above would leave null pointers
        // that crash on first use.
        if (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY) loaded = MissingGlEntryPoints().empty();
    });
    return loaded;
}

}  // namespace host
