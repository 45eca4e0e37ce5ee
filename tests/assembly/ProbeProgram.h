// A probe harness for the assembled main program: an effect whose entry point evaluates one
// GLSL expression per pixel column, with the column's arguments a0..a3 (vec4 each) read from a
// float texture. The probe goes through the real framework setup, so it runs against the
// exact library, safe-math block and wrapper the plug-in compiles.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "framework/FXBase.h"

namespace vyrtest {

using Vec4 = std::array<float, 4>;

// An FXBase effect with the given fragment source and the plug-in's settings.
class SourceEffect : public FXBase {
public:
    explicit SourceEffect(const std::string& source, bool make3D = true) {
        SetupFramework(source, make3D, 9, 0);
    }
};

// Effect source for a probe: `helpers` (GLSL defined ahead of the entry point) and a
// vec4-valued `expression` over a0..a3.
std::string ProbeSource(const std::string& expression, const std::string& helpers = "");

struct ProbeCase {
    const char* name;
    std::array<Vec4, 4> args;  // a0..a3; unused ones may stay zero
    Vec4 expected;
};

class ProbeProgram {
public:
    // Compiles the assembled program around `expression`; check Ready() (the failure is
    // recorded with the diagnostic).
    explicit ProbeProgram(const std::string& expression, const std::string& helpers = "");
    ~ProbeProgram();

    bool Ready() const { return program.IsReady(); }

    // One draw with one column per argument set; `textures` are bound from unit 1 on
    // (unit 0 is inputTexture, `input` or transparent black when 0). Uniforms: maxUV (1, 1),
    // resolution (columns, 1) and fieldTexel (1/8, 1/8) unless `setUniforms` changes them.
    std::vector<Vec4> Evaluate(const std::vector<std::array<Vec4, 4>>& args, GLuint input = 0,
                               const std::vector<TextureInput>& textures = {},
                               const std::function<void(ffglex::ShaderProgram&)>& setUniforms = {});

    // Evaluates the cases and checks each result against its expectation within `tolerance`.
    void ExpectCases(const std::vector<ProbeCase>& cases, float tolerance, GLuint input = 0,
                     const std::vector<TextureInput>& textures = {},
                     const std::function<void(ffglex::ShaderProgram&)>& setUniforms = {});

private:
    ffglex::ShaderProgram program;
};

// The full fragment program text of an effect (header, parameter uniforms, assembled code).
std::string FragmentProgramOf(const FXBase& effect);

}  // namespace vyrtest
