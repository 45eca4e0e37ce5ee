// One shader object: compiles vertex, geometry and fragment texts into a program through the
// process-wide registry (identical texts in one GL context share one program), and caches
// uniform locations by name.
#pragma once

#include <GL/glew.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/ProgramRegistry.h"

namespace host {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // Gives up the registry entry without touching GL: a program whose last user is destroyed
    // without Release() stays with its context until the context goes away.
    ~ShaderProgram();

    // True on success. Compile and link errors are written as one diagnostic text each. Empty
    // geometry or fragment texts are left out; transform-feedback outputs are interleaved.
    bool Compile(const std::string& vertexText, const std::string& geometryText, const std::string& fragmentText,
                 const std::vector<std::string>& feedbackOutputs = {});
    // Gives up the program (deleted when this was its last user). Safe to call repeatedly.
    void Release();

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

    // Registry key of a set of texts: each text (and each output name) with its separator.
    static std::string KeyText(const std::string& vertexText, const std::string& geometryText,
                               const std::string& fragmentText, const std::vector<std::string>& feedbackOutputs);

private:
    GLuint program = 0;
    ProgramRegistry::EntryId entry = 0;
    std::map<std::string, GLint, std::less<>> uniformLocations;
};

}  // namespace host
