/*
 * Gets linked programs from the registered ProgramLinker and holds each by a ticket, either in one
 * step or by starting a link and polling it. The id in program stays 0 until the link is known to
 * have worked, and until then uniform lookups answer -1 and the setters do nothing. Cached
 * locations belong to one program, so Release() clears them along with the ids. The setters write
 * to whichever program GL has current, so Use() must come first.
 */
#include "ffglex/ShaderProgram.h"

namespace ffglex {

ShaderProgram::~ShaderProgram() {
    if (ticket != 0) ProgramLinker::Registered()->Abandon(ticket);
}

bool ShaderProgram::Compile(const std::string& vertexText, const std::string& geometryText,
                            const std::string& fragmentText, const std::vector<std::string>& feedbackOutputs) {
    if (vertexText.empty() || (fragmentText.empty() && feedbackOutputs.empty())) return false;
    Release();
    ProgramLinker* linker = ProgramLinker::Registered();
    if (!linker) return false;
    const ProgramLinker::Linked linked = linker->Link({vertexText, geometryText, fragmentText, feedbackOutputs});
    ticket = linked.ticket;
    program = linked.program;
    return program != 0;
}

bool ShaderProgram::StartCompile(const std::string& vertexText, const std::string& geometryText,
                                 const std::string& fragmentText) {
    if (vertexText.empty() || fragmentText.empty()) return false;
    Release();
    ProgramLinker* linker = ProgramLinker::Registered();
    if (!linker) return false;
    const std::vector<std::string> noOutputs;
    const ProgramLinker::Linked started = linker->Start({vertexText, geometryText, fragmentText, noOutputs});
    ticket = started.ticket;
    // Kept apart from program so that IsReady() and the setters treat the object as empty until
    // Progress() sees the link finished.
    startedProgram = started.program;
    return ticket != 0;
}

ProgramLinker::Progress ShaderProgram::Progress() {
    if (program != 0) return ProgramLinker::Progress::Linked;
    // Nothing was started, or a failure was already reported; the linker is not asked.
    if (ticket == 0) return ProgramLinker::Progress::Failed;
    const ProgramLinker::Progress progress = ProgramLinker::Registered()->Poll(ticket);
    if (progress == ProgramLinker::Progress::Linked) program = startedProgram;
    if (progress == ProgramLinker::Progress::Failed) {
        // A ticket left here would be given up a second time by Release() or the destructor.
        ticket = 0;  // the linker gave up its use
        startedProgram = 0;
    }
    return progress;
}

void ShaderProgram::Release() {
    if (ticket != 0) ProgramLinker::Registered()->Release(ticket);
    ticket = 0;
    program = 0;
    startedProgram = 0;
    uniformLocations.clear();
}

GLint ShaderProgram::FindUniform(std::string_view name) {
    if (program == 0) return -1;
    // The map's transparent comparison takes the string_view directly; only a miss builds a
    // std::string, which also supplies the terminating zero GL needs.
    auto found = uniformLocations.find(name);
    if (found != uniformLocations.end()) return found->second;
    const std::string ownedName(name);
    const GLint location = glGetUniformLocation(program, ownedName.c_str());
    uniformLocations.emplace(ownedName, location);
    return location;
}

void ShaderProgram::Set(std::string_view name, float value) {
    const GLint location = FindUniform(name);
    if (location >= 0) glUniform1f(location, value);
}

// Also serves sampler and bool uniforms, as GL accepts a sampler's unit only as an integer.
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

}  // namespace ffglex
