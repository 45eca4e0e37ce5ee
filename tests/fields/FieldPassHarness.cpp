/*
 * Implements the plain C++ picture arithmetic that gives expected values and the GL fixture that
 * gives actual ones. A test uploads a Picture through Texture, compiles a pass with Program and
 * draws it with Render or RenderOutputs, which turn the read-back pixels into Pictures again. The
 * fixture keeps every texture and program it hands out until TearDown, so tests release nothing
 * themselves. Expected and actual texels then meet in NearRgba.
 */
#include "FieldPassHarness.h"

#include <algorithm>
#include <cmath>

#include "framework/shaders/FieldPassShaders.h"

namespace fieldtest {

// The width is widened to size_t before multiplying, so the element count is not computed in int.
// Index modulo 4 picks the channel, because texels are stored as consecutive r, g, b, a.
Picture::Picture(int w, int h, Rgba fill) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<float>(fill[i % 4]);
}

Picture Picture::FromImage(const vyrtest::FloatImage& image) {
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba = image.pixels;
    return picture;
}

// The picture must hold at least one texel, since std::clamp needs its upper bound not to lie
// below its lower one.
Rgba Picture::At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Unlike At, this does not clamp, so x and y must lie inside the picture.
void Picture::Set(int x, int y, Rgba value) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    for (int c = 0; c < 4; ++c) rgba[i + c] = static_cast<float>(value[c]);
}

Rgba Picture::Sample(double u, double v) const {
    const double x = u * width - 0.5;
    const double y = v * height - 0.5;
    // floor, not a plain cast, because x can be negative: u = 0 gives x = -0.5, so x0 = -1 and fx
    // = 0.5, and both columns then clamp to column 0.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    const Rgba a = At(x0, y0), b = At(x0 + 1, y0), c = At(x0, y0 + 1), d = At(x0 + 1, y0 + 1);
    Rgba result{};
    for (int k = 0; k < 4; ++k) {
        const double bottom = a[k] + (b[k] - a[k]) * fx;
        const double top = c[k] + (d[k] - c[k]) * fx;
        result[k] = bottom + (top - bottom) * fy;
    }
    return result;
}

double Luma(const Rgba& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// The edges must differ, or the division has a zero denominator.
double Smoothstep(double edge0, double edge1, double x) {
    const double t = Clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Clamp(double x, double low, double high) { return std::min(std::max(x, low), high); }

void FieldPassTest::TearDown() {
    // GL objects can only be deleted while their context is current, and this has to come before
    // the base TearDown.
    if (context && context->isCurrent()) {
        for (auto& program : programs) program->Release();
        if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
    programs.clear();
    textures.clear();
    vyrtest::GlTest::TearDown();
}

ffglex::ShaderProgram& FieldPassTest::Program(const char* fragmentText) {
    // Held by unique_ptr so that references returned earlier stay valid when the vector grows.
    programs.push_back(std::make_unique<ffglex::ShaderProgram>());
    EXPECT_TRUE(vyrtest::Compile(*programs.back(), vyrfx::kFieldVertexShader, fragmentText));
    return *programs.back();
}

GLuint FieldPassTest::Texture(const Picture& picture) {
    const GLuint texture =
        vyrtest::CreateFloatTexture(picture.width, picture.height, picture.rgba, GL_RGBA32F, GL_LINEAR);
    textures.push_back(texture);
    return texture;
}

Picture FieldPassTest::Render(ffglex::ShaderProgram& program, int width, int height,
                              const std::vector<vyrtest::TextureInput>& inputs,
                              const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    return Picture::FromImage(vyrtest::RenderToFloat(program, width, height, inputs, setUniforms));
}

std::vector<Picture> FieldPassTest::RenderOutputs(ffglex::ShaderProgram& program, int width, int height, int outputs,
                                                 const std::vector<vyrtest::TextureInput>& inputs,
                                                 const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    std::vector<Picture> pictures;
    for (const vyrtest::FloatImage& image :
         vyrtest::RenderToFloatTargets(program, width, height, outputs, inputs, setUniforms))
        pictures.push_back(Picture::FromImage(image));
    return pictures;
}

::testing::AssertionResult NearRgba(const Rgba& expected, const Rgba& actual, double tolerance) {
    for (int c = 0; c < 4; ++c) {
        // Written as a negated <= so that a NaN in either value counts as a failure.
        if (!(std::fabs(expected[c] - actual[c]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "channel " << "rgba"[c] << ": expected " << expected[c] << ", got " << actual[c]
                   << " (expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << "), got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                   << actual[3] << "))";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fieldtest
