// Running the field-pass programs on small crafted pictures, and the plain C++ arithmetic the
// tests compare them with: a picture with GL's clamp-to-edge bilinear lookup, luma and
// smoothstep.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ShaderProgram.h"

namespace fieldtest {

using Rgba = std::array<double, 4>;

// An RGBA float picture, bottom row first (as GL stores it).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    Picture() = default;
    Picture(int w, int h, Rgba fill = {0, 0, 0, 0});
    static Picture FromImage(const vyrtest::FloatImage& image);

    Rgba At(int x, int y) const;  // clamped to the edge
    void Set(int x, int y, Rgba value);
    // Texel centre of column x / row y in texture coordinates.
    double U(int x) const { return (x + 0.5) / width; }
    double V(int y) const { return (y + 0.5) / height; }
    // What texture() with GL_LINEAR and GL_CLAMP_TO_EDGE returns at (u, v).
    Rgba Sample(double u, double v) const;
};

double Luma(const Rgba& c);
double Smoothstep(double edge0, double edge1, double x);
double Clamp(double x, double low, double high);

// A GL test whose textures and programs are released before the fixture checks glGetError.
class FieldPassTest : public vyrtest::GlTest {
protected:
    void TearDown() override;

    // The pass program `fragmentText` paired with the shared field vertex shader; fails the
    // test (and returns an empty program) when it does not compile.
    ffglex::ShaderProgram& Program(const char* fragmentText);
    // A linear-filtered RGBA32F texture holding `picture`, released at the end of the test.
    GLuint Texture(const Picture& picture);
    // Draws `program` into a width x height RGBA32F target and reads it back.
    Picture Render(ffglex::ShaderProgram& program, int width, int height,
                   const std::vector<vyrtest::TextureInput>& textures,
                   const std::function<void(ffglex::ShaderProgram&)>& setUniforms);
    // Same for a program with `outputs` fragment outputs, one picture per output.
    std::vector<Picture> RenderOutputs(ffglex::ShaderProgram& program, int width, int height, int outputs,
                                       const std::vector<vyrtest::TextureInput>& textures,
                                       const std::function<void(ffglex::ShaderProgram&)>& setUniforms);

private:
    std::vector<std::unique_ptr<ffglex::ShaderProgram>> programs;
    std::vector<GLuint> textures;
};

// Every channel of `actual` within `tolerance` of `expected`, with the place named on failure.
::testing::AssertionResult NearRgba(const Rgba& expected, const Rgba& actual, double tolerance);

}  // namespace fieldtest
