/*
 * Turns a GLSL expression into a complete fragment program and runs it on the GPU as a table of
 * function calls. The constructor assembles and compiles the program once; Evaluate then packs the
 * arguments into a float texture, draws an image one pixel high and reads one result per column.
 * ExpectCases is a checking layer over Evaluate. Evaluate does not test whether compilation
 * succeeded, so callers check Ready() first.
 */
#include "ProbeProgram.h"

#include <cmath>

#include "ffglqs/Effect.h"

namespace vyrtest {

// The expression is pasted inside vec4(...), so it may be a comma-separated list of components as
// well as a single vec4. gl_FragCoord.x is 0.5 in the first pixel, which int() truncates to column
// 0, and texelFetch reads the arguments unfiltered.
std::string ProbeSource(const std::string& expression, const std::string& helpers) {
    return "uniform sampler2D probeArgs;\n" + helpers +
           "\nvoid main()\n"
           "{\n"
           "    int column = int(gl_FragCoord.x);\n"
           "    vec4 a0 = texelFetch(probeArgs, ivec2(column, 0), 0);\n"
           "    vec4 a1 = texelFetch(probeArgs, ivec2(column, 1), 0);\n"
           "    vec4 a2 = texelFetch(probeArgs, ivec2(column, 2), 0);\n"
           "    vec4 a3 = texelFetch(probeArgs, ivec2(column, 3), 0);\n"
           "    fragColor = vec4(" +
           expression +
           ");\n"
           "}\n";
}

std::string FragmentProgramOf(const FXBase& effect) { return effect.BuildFragmentProgramText(); }

ProbeProgram::ProbeProgram(const std::string& expression, const std::string& helpers) {
    // The effect only supplies the text and is gone when the constructor returns. A failure is
    // recorded with EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    SourceEffect effect(ProbeSource(expression, helpers));
    EXPECT_TRUE(Compile(program, ffglqs::Effect::kVertexShader, FragmentProgramOf(effect)));
}

ProbeProgram::~ProbeProgram() { program.Release(); }

std::vector<Vec4> ProbeProgram::Evaluate(const std::vector<std::array<Vec4, 4>>& args, GLuint input,
                                         const std::vector<TextureInput>& textures,
                                         const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    const int columns = static_cast<int>(args.size());
    // Row r of the argument texture holds argument a<r> of every case.
    std::vector<float> argTexels(static_cast<std::size_t>(columns) * 4 * 4);
    // Texels are stored row by row: with 3 columns, a2 of case 1 starts at (2 * 3 + 1) * 4 = 28.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) argTexels[(static_cast<std::size_t>(r) * columns + c) * 4 + k] = args[c][r][k];
    const GLuint argTexture = CreateFloatTexture(columns, 4, argTexels);
    // Stays 0 when the caller brings an input, so the clean-up below deletes only what was created
    // here.
    const GLuint blank = input ? 0 : CreateSolidTexture(1, 1, {0, 0, 0, 0});

    std::vector<TextureInput> bound = {{"inputTexture", input ? input : blank}, {"probeArgs", argTexture}};
    bound.insert(bound.end(), textures.begin(), textures.end());
    const FloatImage image = RenderToFloat(program, columns, 1, bound, [&](ffglex::ShaderProgram& p) {
        p.Set("maxUV", 1.0f, 1.0f);
        p.Set("resolution", static_cast<float>(columns), 1.0f);
        p.Set("fieldTexel", 1.0f / 8.0f, 1.0f / 8.0f);
        // Runs last so that the caller's values replace the defaults above.
        if (setUniforms) setUniforms(p);
    });

    glDeleteTextures(1, &argTexture);
    if (blank) glDeleteTextures(1, &blank);
    std::vector<Vec4> results;
    for (int c = 0; c < columns; ++c) results.push_back(image.at(c, 0));
    return results;
}

void ProbeProgram::ExpectCases(const std::vector<ProbeCase>& cases, float tolerance, GLuint input,
                               const std::vector<TextureInput>& textures,
                               const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    std::vector<std::array<Vec4, 4>> args;
    for (const ProbeCase& c : cases) args.push_back(c.args);
    const std::vector<Vec4> results = Evaluate(args, input, textures, setUniforms);
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(results[i][k], cases[i].expected[k], tolerance)
                << cases[i].name << ", component " << k;
}

}  // namespace vyrtest
