// One shader object: a GL program linked from vertex, geometry and fragment texts through the
// module's program linker, and a cache of its uniform locations by name.
#pragma once

#include <GL/glew.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ffglex/ProgramLinker.h"

namespace ffglex {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // Gives up the program without touching GL: a program whose last user is destroyed without
    // Release() stays with its context until the context goes away.
    ~ShaderProgram();

    // True on success. Gives up the program held before. Fails at once, touching nothing, when
    // the vertex text is empty, or the fragment text is empty and there are no transform-feedback
    // outputs. Empty geometry or fragment texts are left out; outputs are interleaved.
    bool Compile(const std::string& vertexText, const std::string& geometryText, const std::string& fragmentText,
                 const std::vector<std::string>& feedbackOutputs = {});
    // Gives up the program (deleted when this was its last user). Safe to call repeatedly.
    void Release();

    // Compile() in two steps, for callers that must not wait for the driver: StartCompile()
    // begins it (false, as Compile(), when the texts are refused at once), then Progress() is
    // polled until it answers Linked (the program is ready) or Failed (reported once, the
    // program given up). Without parallel compiling in the driver the first answer is final.
    bool StartCompile(const std::string& vertexText, const std::string& geometryText, const std::string& fragmentText);
    ProgramLinker::Progress Progress();

    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }
    void Use() const { glUseProgram(program); }

    // Location of a uniform, asked of GL once per name and remembered (also when it is -1).
    GLint FindUniform(std::string_view name);

    // Setters that do nothing for a name the program does not use.
    void Set(std::string_view name, float value);
    void Set(std::string_view name, int value);
    void Set(std::string_view name, float x, float y);
    void Set(std::string_view name, float x, float y, float z, float w);

private:
    GLuint program = 0;
    GLuint startedProgram = 0;  // begun by StartCompile, not yet known to be linked
    ProgramLinker::Ticket ticket = 0;
    std::map<std::string, GLint, std::less<>> uniformLocations;
};

}  // namespace ffglex
