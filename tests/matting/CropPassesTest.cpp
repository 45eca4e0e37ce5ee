// The people finder's crop-and-merge passes run on crafted inputs against a double-precision
// computation of the same crop, scale and merge: the frame's part read into the network's input
// (edges repeated where the view reaches past the frame, the host's padding never read), the
// network's answer for a view written into the evidence (and nothing outside the view), and the
// kept answers of several crops, moved with their people, merged into the frame's person
// probability with the learnt background inside the crops on a still camera.
//
// Index
// [SECTION] Reference sampling
// [SECTION] Drawing and comparing
// [SECTION] The frame into the network's input
// [SECTION] The network's answer into the evidence
// [SECTION] The kept answers merged into the frame's person probability
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "matting/MatteShaders.h"
#include "matting/people/PeopleShaders.h"

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Reference sampling
// ---------------------------------------------------------------------------------------------

// A part of the frame: left, bottom, width, height in frame units (the whole frame is 0, 0, 1, 1).
struct View {
    double x, y, width, height;
};

// A picture as GL stores it: RGBA, storage row 0 first (the bottom row of a frame; the top row of
// a network's answer), read with its edge texels repeated beyond its borders.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    double At(int x, int y, int channel) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + channel];
    }
    void Put(int x, int y, std::array<float, 4> value) {
        std::copy(value.begin(), value.end(), rgba.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
    }
};

Picture BlankPicture(int width, int height) { return {width, height, std::vector<float>(width * height * 4, 0.0f)}; }

struct Sample {
    std::array<double, 4> value{};
    // The largest difference between the texels the sample weighs, in any component: how far the
    // sample can move when a GPU rounds the weights.
    double step = 0.0;
};

// Linear filtering at texture coordinates (u, v): the four texels around (u * width - 0.5,
// v * height - 0.5), each weighted by its nearness on both axes.
Sample Linear(const Picture& picture, double u, double v) {
    const double x = u * picture.width - 0.5, y = v * picture.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double tx = x - x0, ty = y - y0;
    Sample s;
    for (int c = 0; c < 4; ++c) {
        const double a = picture.At(x0, y0, c), b = picture.At(x0 + 1, y0, c);
        const double d = picture.At(x0, y0 + 1, c), e = picture.At(x0 + 1, y0 + 1, c);
        s.value[c] = (1 - ty) * ((1 - tx) * a + tx * b) + ty * ((1 - tx) * d + tx * e);
        s.step = std::max(s.step, std::max({a, b, d, e}) - std::min({a, b, d, e}));
    }
    return s;
}

// Nearest filtering: the texel that holds (u, v).
std::array<double, 4> Nearest(const Picture& picture, double u, double v) {
    const int x = static_cast<int>(std::floor(u * picture.width)), y = static_cast<int>(std::floor(v * picture.height));
    return {picture.At(x, y, 0), picture.At(x, y, 1), picture.At(x, y, 2), picture.At(x, y, 3)};
}

// Whether `coordinate` lies so near `edge` that float rounding on the GPU may put it on either
// side: such a texel's answer is not decided by the pass, and a case must avoid it.
constexpr double kEdgeMargin = 1e-4;
bool NearEdge(double coordinate, double edge) { return std::fabs(coordinate - edge) < kEdgeMargin; }
bool NearTexelBoundary(double u, int size) {
    const double texels = u * size;
    return NearEdge(texels, std::round(texels));
}

// The position of an output texel's centre in uv.
double CentreOf(int index, int size) { return (index + 0.5) / size; }

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing and comparing
// ---------------------------------------------------------------------------------------------

// GL textures of one test, deleted at the end of the body while the context is current.
class Textures {
public:
    GLuint Add(GLuint texture) {
        names.push_back(texture);
        return texture;
    }
    ~Textures() {
        if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    }

private:
    std::vector<GLuint> names;
};

GLuint PictureTexture(Textures& textures, const Picture& picture, GLenum internalFormat, GLenum filter) {
    return textures.Add(
        vyrtest::CreateFloatTexture(picture.width, picture.height, picture.rgba, internalFormat, filter));
}

// Draws the full-screen quad with `program` over the existing contents of `target` (an RGBA32F
// texture of width x height) and reads the target back: unlike RenderToFloat, what the program
// discards keeps the contents from before. Hands the GL state back as it found it.
vyrtest::FloatImage DrawOnto(ffglex::ShaderProgram& program, GLuint target, int width, int height,
                             const std::vector<vyrtest::TextureInput>& inputs,
                             const std::function<void(ffglex::ShaderProgram&)>& setUniforms) {
    vyrtest::FloatImage image{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    ffglex::ScreenQuad quad;
    quad.Initialise();
    {
        ffglex::ScopedFBOBinding fbo(framebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        ffglex::ScopedViewport viewport(0, 0, width, height);
        ffglex::ScopedShaderBinding shader(program.GetGLID());
        std::vector<std::unique_ptr<ffglex::ScopedTextureBinding>> bindings;
        for (std::size_t unit = 0; unit < inputs.size(); ++unit) {
            bindings.push_back(std::make_unique<ffglex::ScopedTextureBinding>(GL_TEXTURE0 + static_cast<GLenum>(unit),
                                                                              GL_TEXTURE_2D, inputs[unit].texture));
            program.Set(inputs[unit].sampler, static_cast<int>(unit));
        }
        setUniforms(program);
        quad.Draw();
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.pixels.data());
    }
    quad.Release();
    glDeleteFramebuffers(1, &framebuffer);
    return image;
}

// One expected output texel: its value and how far the GPU may stray from it, per component.
struct Expected {
    std::array<double, 4> value{};
    std::array<double, 4> allowed{};
    bool decided = true;  // false where rounding may take the texel either way (see NearEdge)
};

// The comparison of a whole target: the worst texel relative to what it may stray.
struct Agreement {
    int compared = 0;
    int undecided = 0;
    double maxDifference = 0.0;
    double worstExcess = 0.0;  // |gpu - reference| / allowed at the worst component; above 1 fails
    int worstX = 0, worstY = 0, worstChannel = 0;
    double worstGpu = 0.0, worstReference = 0.0;
};

Agreement CompareImage(const vyrtest::FloatImage& image, const std::function<Expected(int x, int y)>& expected) {
    Agreement agreement;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Expected e = expected(x, y);
            if (!e.decided) {
                ++agreement.undecided;
                continue;
            }
            ++agreement.compared;
            const std::array<float, 4> gpu = image.at(x, y);
            for (int c = 0; c < 4; ++c) {
                const double difference = std::fabs(gpu[c] - e.value[c]);
                const double excess = e.allowed[c] > 0.0 ? difference / e.allowed[c] : (difference == 0.0 ? 0.0 : 1e30);
                agreement.maxDifference = std::max(agreement.maxDifference, difference);
                // NaN from the GPU fails too.
                if (!(excess <= agreement.worstExcess)) {
                    agreement.worstExcess = std::isnan(excess) ? 1e30 : excess;
                    agreement.worstX = x;
                    agreement.worstY = y;
                    agreement.worstChannel = c;
                    agreement.worstGpu = gpu[c];
                    agreement.worstReference = e.value[c];
                }
            }
        }
    return agreement;
}

std::string Scientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

void ExpectAgreement(const Agreement& a, const char* what) {
    EXPECT_EQ(a.undecided, 0) << "the case puts an edge on a texel centre; move it between centres";
    EXPECT_LE(a.worstExcess, 1.0) << what << ": texel (" << a.worstX << ", " << a.worstY << ") channel "
                                  << a.worstChannel << ": GPU " << a.worstGpu << ", reference " << a.worstReference
                                  << " (max abs diff over the target " << a.maxDifference << ")";
}

// The worst agreement over a table's cases, recorded with the test.
class WorstCase {
public:
    void Add(const char* name, const Agreement& a) {
        maxDifference = std::max(maxDifference, a.maxDifference);
        if (a.worstExcess >= worstExcess) {
            worstExcess = a.worstExcess;
            worstName = name;
        }
        texels += a.compared;
    }
    void Record() const {
        ::testing::Test::RecordProperty("texelsCompared", texels);
        ::testing::Test::RecordProperty("maxAbsoluteDifference", Scientific(maxDifference));
        ::testing::Test::RecordProperty("shareOfTolerance", Scientific(worstExcess));
        ::testing::Test::RecordProperty("closestCase", worstName);
    }

private:
    double maxDifference = 0.0, worstExcess = 0.0;
    std::string worstName;
    int texels = 0;
};

// A network's answer of width x height, top row first (storage row 0 is the answer's top row):
// a smooth field with a sharp bright block and a dark column, each answer `index` its own. The
// other channels hold values no pass should read.
Picture CraftedAnswer(int width, int height, int index) {
    Picture answer = BlankPicture(width, height);
    for (int rowFromTop = 0; rowFromTop < height; ++rowFromTop)
        for (int column = 0; column < width; ++column) {
            double p = 0.5 + 0.4 * std::sin(0.55 * column + 0.9 * index) * std::cos(0.45 * rowFromTop - 0.3 * index);
            if (column >= 1 + index % 5 && column <= 3 + index % 5 && rowFromTop >= 2 && rowFromTop <= 4) p = 1.0;
            if (column == width - 2 - index % 3) p = 0.0;
            answer.Put(column, rowFromTop, {static_cast<float>(p), 0.7f, 0.3f, 0.9f});
        }
    return answer;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame into the network's input
// ---------------------------------------------------------------------------------------------

// The frame: 40x24 pixels in a host texture of 48x32 whose padding is loud magenta (as the
// headless host pads its inputs). Straight colour: red across, green up, a blue ripple; alpha
// from 0.35 to 1 along the diagonal, so that averaging premultiplied taps and unpremultiplying
// differs from averaging straight colours. Sharp features: an opaque white column, a red and
// blue checkerboard, a fully transparent block, and distinct corner pixels whose colours the
// views past the edges repeat. Every component is a multiple of 1/255, so that an RGBA8 and an
// RGBA32F texture hold the same numbers.
constexpr int kFrameWidth = 40, kFrameHeight = 24;
constexpr int kHostWidth = 48, kHostHeight = 32;
constexpr std::array<float, 4> kPadding = {1.0f, 0.0f, 1.0f, 1.0f};

float Byte(double value) { return static_cast<float>(std::round(std::clamp(value, 0.0, 1.0) * 255.0) / 255.0); }

std::array<double, 4> FrameStraightColour(int x, int y) {
    if (x == 7) return {1.0, 1.0, 1.0, 1.0};
    if (x >= 25 && x <= 28 && y >= 5 && y <= 8)
        return (x + y) % 2 ? std::array<double, 4>{1, 0, 0, 1} : std::array<double, 4>{0, 0, 1, 1};
    if (x >= 30 && x <= 32 && y >= 15 && y <= 17) return {0.0, 0.0, 0.0, 0.0};
    if (x == kFrameWidth - 1 && y == kFrameHeight - 1) return {0.0, 1.0, 0.0, 1.0};
    if (x == 0 && y == 0) return {1.0, 1.0, 0.0, 0.6};
    const double alpha = 0.35 + 0.65 * (x + y) / (kFrameWidth + kFrameHeight - 2.0);
    return {(x + 0.5) / kFrameWidth, (y + 0.5) / kFrameHeight, 0.5 + 0.4 * std::sin(0.37 * x + 0.23 * y), alpha};
}

// The picture alone, premultiplied, bottom row first: what the reference reads.
Picture CraftedFrame() {
    Picture frame = BlankPicture(kFrameWidth, kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const std::array<double, 4> c = FrameStraightColour(x, y);
            const float alpha = Byte(c[3]);
            frame.Put(x, y, {Byte(c[0] * alpha), Byte(c[1] * alpha), Byte(c[2] * alpha), alpha});
        }
    return frame;
}

// The host's texture: the picture in its bottom-left corner, padding around it.
Picture HostTexture(const Picture& frame) {
    Picture host = BlankPicture(kHostWidth, kHostHeight);
    for (int y = 0; y < kHostHeight; ++y)
        for (int x = 0; x < kHostWidth; ++x)
            host.Put(
                x, y,
                x < frame.width && y < frame.height
                    ? std::array<float, 4>{static_cast<float>(frame.At(x, y, 0)), static_cast<float>(frame.At(x, y, 1)),
                                           static_cast<float>(frame.At(x, y, 2)), static_cast<float>(frame.At(x, y, 3))}
                    : kPadding);
    return host;
}

// The network's input, non-square so that a swapped axis shows.
constexpr int kTensorWidth = 32, kTensorHeight = 24;

// Tolerance of the network's input, in straight colour. Float rounding: the view's coordinates in
// single precision are off by about 1e-7 of the frame, 4e-6 of a texel here, and the sums and the
// division round at 6e-8; 1e-5 before the division by alpha covers them. Filtering weights: GPUs
// may round the bilinear fraction to 8 bits (1/256 on each axis), which moves a tap by up to
// 2/256 of the step between its texels. An 8-bit texture may also be filtered at its own
// precision, each tap rounded to a multiple of 1/255 (Mesa's llvmpipe filters RGBA8 so: its
// input from an RGBA8 frame is up to 0.018 off in straight colour, about half of what is allowed
// there, from an RGBA32F frame within 3e-6). The mean of four taps strays no more than its
// worst tap, and unpremultiplying by alpha a at most doubles the colour's error and divides it by
// a. So a texel may stray by 2 (1e-5 + step / 128 + precision) / a: about 1e-3 on the smooth
// gradient of a float frame (steps of 0.04), where a view off by half a texel moves the colour by
// 0.02; 1e-2 more for an 8-bit frame; tenths next to the sharp features, where a wrong tap moves
// it by up to 1; and the host's magenta padding, read by mistake, by up to 1 anywhere past the
// picture's right and top edges. Where all four taps read only transparent texels the colour is
// exactly black.
constexpr double kFloatError = 1e-5;
constexpr double kWeightError = 2.0 / 256.0;

double FilteredPrecision(GLenum format) { return format == GL_RGBA8 ? 1.0 / 255.0 : 0.0; }

Expected ModelInputAt(const Picture& frame, const View& view, double precision, int column, int row) {
    // Target row 0 holds tensor row 0, the top of the view.
    const double px = CentreOf(column, kTensorWidth), py = 1.0 - CentreOf(row, kTensorHeight);
    const double x = view.x + px * view.width, y = view.y + py * view.height;
    const double qx = 0.25 * view.width / kTensorWidth, qy = 0.25 * view.height / kTensorHeight;
    std::array<double, 4> premultiplied{};
    double step = 0.0;
    for (double dx : {-qx, qx})
        for (double dy : {-qy, qy}) {
            // Past the frame the nearest edge pixel is read: clamping the point to the frame.
            const Sample tap = Linear(frame, std::clamp(x + dx, 0.0, 1.0), std::clamp(y + dy, 0.0, 1.0));
            for (int c = 0; c < 4; ++c) premultiplied[c] += 0.25 * tap.value[c];
            step = std::max(step, tap.step);
        }
    Expected e;
    const double alpha = premultiplied[3];
    const double error = kFloatError + kWeightError * step + precision;
    for (int c = 0; c < 3; ++c) {
        e.value[c] = alpha > 0.0 ? std::clamp(premultiplied[c] / alpha, 0.0, 1.0) : 0.0;
        e.allowed[c] = alpha > 0.0 ? 2.0 * error / alpha : kFloatError;
    }
    // A transparent result next to a texel of some alpha (a tap exactly on a texel centre there)
    // would be decided by rounding alone.
    e.decided = alpha > 0.0 || step == 0.0;
    e.value[3] = 0.0;  // the tensor's fourth channel is unused and must stay zero
    e.allowed[3] = 0.0;
    return e;
}

struct CropCase {
    const char* name;
    View view;
    GLenum format;
};

// Views in frame units (the frame is 40x24 pixels: 0.025 of its width is a pixel, 1/24 of its
// height one row), chosen so that no tap falls exactly on a texel's centre or edge.
constexpr View kInside = {0.213, 0.171, 0.521, 0.613};
constexpr View kPastLeftAndBottom = {-0.237, -0.311, 0.613, 0.707};
constexpr View kPastRightAndTop = {0.617, 0.553, 0.611, 0.697};
constexpr View kLargerThanTheFrame = {-0.413, -0.297, 1.917, 1.713};
constexpr View kTiny = {0.637, 0.171, 0.0713, 0.0917};  // 2.9 x 2.2 pixels onto 32 x 24
constexpr View kWholeFrame = {0.0, 0.0, 1.0, 1.0};

const CropCase kCropCases[] = {
    {"InsideTheFrame_Rgba8", kInside, GL_RGBA8},
    {"InsideTheFrame_Rgba32F", kInside, GL_RGBA32F},
    {"PastTheLeftAndBottomEdges_Rgba8", kPastLeftAndBottom, GL_RGBA8},
    {"PastTheLeftAndBottomEdges_Rgba32F", kPastLeftAndBottom, GL_RGBA32F},
    {"PastTheRightAndTopEdges_Rgba8", kPastRightAndTop, GL_RGBA8},
    {"PastTheRightAndTopEdges_Rgba32F", kPastRightAndTop, GL_RGBA32F},
    {"LargerThanTheFrame_Rgba8", kLargerThanTheFrame, GL_RGBA8},
    {"LargerThanTheFrame_Rgba32F", kLargerThanTheFrame, GL_RGBA32F},
    {"TinyViewScaledUp_Rgba8", kTiny, GL_RGBA8},
    {"TinyViewScaledUp_Rgba32F", kTiny, GL_RGBA32F},
    {"WholeFrameScaledDown_Rgba8", kWholeFrame, GL_RGBA8},
    {"WholeFrameScaledDown_Rgba32F", kWholeFrame, GL_RGBA32F},
};

class CropInput : public vyrtest::GlTest {};

TEST_F(CropInput, EachViewMatchesTheFrameSampledInDouble) {
    const Picture frame = CraftedFrame();
    const Picture host = HostTexture(frame);
    Textures textures;
    const GLuint hostRgba8 = PictureTexture(textures, host, GL_RGBA8, GL_LINEAR);
    const GLuint hostRgba32F = PictureTexture(textures, host, GL_RGBA32F, GL_LINEAR);
    ffglex::ShaderProgram program;
    ASSERT_TRUE(vyrtest::Compile(program, matting::kMatteVertexShader, matting::kModelInputFragment));

    WorstCase worst;
    for (const CropCase& row : kCropCases) {
        SCOPED_TRACE(row.name);
        const View& v = row.view;
        const GLuint texture = row.format == GL_RGBA8 ? hostRgba8 : hostRgba32F;
        const vyrtest::FloatImage tensor = vyrtest::RenderToFloat(
            program, kTensorWidth, kTensorHeight, {{"frame", texture}}, [&](ffglex::ShaderProgram& p) {
                p.Set("frameMaxUV", static_cast<float>(kFrameWidth) / kHostWidth,
                      static_cast<float>(kFrameHeight) / kHostHeight);
                p.Set("tensorSize", static_cast<float>(kTensorWidth), static_cast<float>(kTensorHeight));
                p.Set("view", static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.width),
                      static_cast<float>(v.height));
                p.Set("footprint", static_cast<float>(v.width / kTensorWidth),
                      static_cast<float>(v.height / kTensorHeight));
            });
        const Agreement agreement = CompareImage(
            tensor, [&](int x, int y) { return ModelInputAt(frame, v, FilteredPrecision(row.format), x, y); });
        ExpectAgreement(agreement, "the network's input");
        worst.Add(row.name, agreement);
    }
    program.Release();
    worst.Record();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The network's answer into the evidence
// ---------------------------------------------------------------------------------------------

// The evidence is a field the size of the candidate field's (40x24 here); the network's answers
// are 16x12 tensors, read with nearest filtering as the runner's tensors are. Nearest filtering
// copies a stored float, so inside a view the evidence is the answer's texel exactly, and outside
// every view it is what was there before, exactly.
constexpr int kEvidenceWidth = 40, kEvidenceHeight = 24;
constexpr int kAnswerWidth = 16, kAnswerHeight = 12;

// What the evidence held before: values no pass writes (green, blue and alpha are always 0, 0, 1
// where a view wrote), so that a texel overwritten by mistake shows.
Picture PreviousEvidence() {
    Picture evidence = BlankPicture(kEvidenceWidth, kEvidenceHeight);
    for (int y = 0; y < kEvidenceHeight; ++y)
        for (int x = 0; x < kEvidenceWidth; ++x)
            evidence.Put(x, y, {0.01f * static_cast<float>((x * 7 + y * 3) % 50), 0.25f, 0.5f, 0.75f});
    return evidence;
}

struct EvidenceDraw {
    View view;
    int answer;  // which crafted answer the network gave
};

struct EvidenceCase {
    const char* name;
    std::vector<EvidenceDraw> draws;  // in order, each over the evidence the earlier ones left
};

const EvidenceCase kEvidenceCases[] = {
    {"ViewInsideTheFrame", {{{0.213, 0.171, 0.521, 0.613}, 0}}},
    {"ViewPastTheLeftAndTopEdges", {{{-0.237, 0.553, 0.613, 0.697}, 1}}},
    {"ViewLargerThanTheFrame", {{{-0.413, -0.297, 1.917, 1.713}, 2}}},
    {"TinyView", {{{0.637, 0.171, 0.0713, 0.0917}, 3}}},
    {"OverlappingViewsTheLaterWins",
     {{{0.113, 0.071, 0.521, 0.613}, 4}, {{0.437, 0.353, 0.611, 0.697}, 5}, {{0.0317, 0.0413, 0.4513, 0.5017}, 6}}},
    {"AScanOfTilesThenACrop",
     {{{-0.037, -0.037, 0.537, 0.537}, 0}, {{0.463, -0.037, 0.537, 0.537}, 1}, {{0.263, 0.413, 0.311, 0.497}, 2}}},
};

// The evidence after `draw`: the answer's texel holding the view's point (top row first) inside
// the view, the earlier evidence outside it.
Picture DrawEvidence(const Picture& before, const EvidenceDraw& draw, const Picture& answer, int& undecided) {
    Picture after = before;
    const View& v = draw.view;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const double qx = (CentreOf(x, before.width) - v.x) / v.width;
            const double qy = (CentreOf(y, before.height) - v.y) / v.height;
            const bool onEdge = NearEdge(qx, 0) || NearEdge(qx, 1) || NearEdge(qy, 0) || NearEdge(qy, 1);
            const bool inside = qx >= 0 && qx <= 1 && qy >= 0 && qy <= 1;
            if (onEdge || (inside && (NearTexelBoundary(qx, answer.width) || NearTexelBoundary(1 - qy, answer.height))))
                ++undecided;
            if (!inside) continue;
            const std::array<double, 4> value = Nearest(answer, qx, 1.0 - qy);
            after.Put(x, y, {static_cast<float>(value[0]), 0.0f, 0.0f, 1.0f});
        }
    return after;
}

class ViewEvidence : public vyrtest::GlTest {};

TEST_F(ViewEvidence, WritesTheAnswerInsideEachViewAndKeepsTheRest) {
    ffglex::ShaderProgram program;
    ASSERT_TRUE(vyrtest::Compile(program, matting::kMatteVertexShader, matting::kViewEvidenceFragment));
    WorstCase worst;
    for (const EvidenceCase& row : kEvidenceCases) {
        SCOPED_TRACE(row.name);
        Textures textures;
        Picture expected = PreviousEvidence();
        const GLuint evidence = PictureTexture(textures, expected, GL_RGBA32F, GL_LINEAR);
        int undecided = 0;
        vyrtest::FloatImage drawn;
        for (const EvidenceDraw& draw : row.draws) {
            const Picture answer = CraftedAnswer(kAnswerWidth, kAnswerHeight, draw.answer);
            const GLuint result = PictureTexture(textures, answer, GL_RGBA32F, GL_NEAREST);
            const View& v = draw.view;
            drawn = DrawOnto(program, evidence, kEvidenceWidth, kEvidenceHeight, {{"result", result}},
                             [&](ffglex::ShaderProgram& p) {
                                 p.Set("view", static_cast<float>(v.x), static_cast<float>(v.y),
                                       static_cast<float>(v.width), static_cast<float>(v.height));
                             });
            expected = DrawEvidence(expected, draw, answer, undecided);
        }
        EXPECT_EQ(undecided, 0) << "the case puts an edge on a texel centre; move it between centres";
        const Agreement agreement = CompareImage(drawn, [&](int x, int y) {
            return Expected{{expected.At(x, y, 0), expected.At(x, y, 1), expected.At(x, y, 2), expected.At(x, y, 3)},
                            {}};
        });
        ExpectAgreement(agreement, "the evidence");
        worst.Add(row.name, agreement);
    }
    program.Release();
    worst.Record();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The kept answers merged into the frame's person probability
// ---------------------------------------------------------------------------------------------

// The frame's person probability at 48x32 from up to nine kept answers (16x12, linear filtering
// as the slots' targets have) and the learnt background's person probability (24x16, linear, so
// that it is sampled between its texels).
constexpr int kMergeWidth = 48, kMergeHeight = 32;
constexpr int kBackgroundWidth = 24, kBackgroundHeight = 16;

// The background's person probability: a smooth field with a bright block inside the crops of
// the still-camera cases and another far from every crop (specks the merge must leave out).
// The learnt background's person probability, read texel by texel (nearest): values well away
// from the merge's thresholds (0.25 for a person nearby or here), so that every texel's answer is
// decided, in stripes and two patches of certainty.
Picture CraftedBackground() {
    constexpr float kLevels[] = {0.1f, 0.4f, 0.7f, 0.1f, 0.1f};
    Picture background = BlankPicture(kBackgroundWidth, kBackgroundHeight);
    for (int y = 0; y < kBackgroundHeight; ++y)
        for (int x = 0; x < kBackgroundWidth; ++x) {
            float p = kLevels[(x / 3 + y / 2) % 5];
            if ((x >= 6 && x <= 9 && y >= 5 && y <= 8) || (x >= 20 && y >= 13)) p = 1.0f;
            background.Put(x, y, {p, 0.6f, 0.2f, 1.0f});
        }
    return background;
}

// The scan's own evidence, read texel by texel: two places where the scan saw a person (0.6),
// little elsewhere (0.1); the threshold is 0.3.
Picture CraftedScanEvidence() {
    Picture scan = BlankPicture(kBackgroundWidth, kBackgroundHeight);
    for (int y = 0; y < kBackgroundHeight; ++y)
        for (int x = 0; x < kBackgroundWidth; ++x) {
            const bool seen = (x >= 3 && x <= 8 && y >= 2 && y <= 11) || (x >= 14 && x <= 17 && y >= 7 && y <= 14);
            scan.Put(x, y, {seen ? 0.6f : 0.1f, 0.0f, 0.0f, 1.0f});
        }
    return scan;
}

// The scan tiles' evidence of this walk (0) and the one before (1): a place each where a tile
// saw a person (0.7) that the scan's latest views do not show, little elsewhere.
Picture CraftedTileEvidence(int walk) {
    Picture tiles = BlankPicture(kBackgroundWidth, kBackgroundHeight);
    for (int y = 0; y < kBackgroundHeight; ++y)
        for (int x = 0; x < kBackgroundWidth; ++x) {
            const bool seen = walk == 0 ? (x >= 10 && x <= 12 && y >= 1 && y <= 6) : (x >= 18 && x <= 22 && y >= 2 && y <= 5);
            tiles.Put(x, y, {seen ? 0.7f : 0.05f, 0.0f, 0.0f, 1.0f});
        }
    return tiles;
}

struct KeptAnswer {
    View view;              // the view the answer was read for
    double shiftX, shiftY;  // how far its person moved since, in frame units
    bool fresh;             // read this frame
    // Its people's part of the view then (left, bottom, right, top; moved with it): on a moving
    // camera only that part counts. Unset: the whole frame and beyond.
    double people[4] = {-1.0, -1.0, 2.0, 2.0};
    // Its people now, on a still camera: where each is (left, bottom, right, top), how far their
    // part of the answer moved, and whether they stand still in the scene.
    struct Member {
        double place[4];
        double shiftX, shiftY;
        bool stillInScene;
    };
    std::vector<Member> members = {};
};

KeptAnswer WithMembers(KeptAnswer answer, std::vector<KeptAnswer::Member> members) {
    answer.members = std::move(members);
    return answer;
}

KeptAnswer WithPeople(KeptAnswer answer, double left, double bottom, double right, double top) {
    answer.people[0] = left;
    answer.people[1] = bottom;
    answer.people[2] = right;
    answer.people[3] = top;
    return answer;
}

struct MergeCase {
    const char* name;
    std::vector<KeptAnswer> answers;  // slot i holds crafted answer i
    float backgroundTrust;
};

// Nine tiles of a 3x3 grid, each a third of the frame and a little more, alternately fresh.
std::vector<KeptAnswer> NineTiles() {
    std::vector<KeptAnswer> tiles;
    for (int i = 0; i < 9; ++i)
        tiles.push_back({{-0.0237 + (i % 3) * 0.3313, -0.0311 + (i / 3) * 0.3291, 0.3717, 0.3613},
                         i % 2 == 1 ? 0.0307 : 0.0,
                         i % 3 == 1 ? -0.0213 : 0.0,
                         i % 2 == 0});
    return tiles;
}

const MergeCase kMergeCases[] = {
    {"MovingCamera_OneCrop", {{{0.213, 0.171, 0.413, 0.553}, 0.0, 0.0, true}}, 0.0f},
    {"MovingCamera_OverlappingCropsStaleOnesMovedWithTheirPeople",
     {{{0.113, 0.217, 0.497, 0.503}, 0.0, 0.0, true}, {{0.353, 0.297, 0.451, 0.613}, 0.0713, -0.0517, false}},
     0.0f},
    {"MovingCamera_OnlyTheirPeoplesPartOfTheAnswersCounts",
     {WithPeople({{0.113, 0.217, 0.497, 0.503}, 0.0, 0.0, true}, 0.2013, 0.3117, 0.4371, 0.6213),
      WithPeople({{0.353, 0.297, 0.451, 0.613}, 0.0713, -0.0517, false}, 0.4113, 0.2913, 0.7117, 0.7713)},
     0.0f},
    {"StillCamera_ThePeoplesPartDoesNotLimitTheAnswers",
     {WithPeople({{0.113, 0.217, 0.497, 0.503}, 0.0, 0.0, true}, 0.2013, 0.3117, 0.4371, 0.6213)},
     1.0f},
    {"MovingCamera_CropsPastTheFrameEdges",
     {{{-0.213, -0.157, 0.503, 0.611}, 0.0, 0.0, true},
      {{0.697, 0.603, 0.497, 0.613}, -0.0313, 0.0217, false},
      {{-0.313, -0.211, 1.597, 1.513}, 0.0, 0.0, false}},
     0.0f},
    {"StillCamera_MovedOlderAnswersCountOnlyWhereTheBackgroundSeesAPerson",
     {{{0.113, 0.217, 0.497, 0.503}, 0.0, 0.0, true}, {{0.353, 0.297, 0.451, 0.613}, 0.0713, -0.0517, false}},
     1.0f},
    {"StillCamera_TheOlderAnswersOfPeopleStandingStillAreHeldAwayFromMovement",
     {{{0.113, 0.217, 0.497, 0.503}, 0.0031, 0.0, false}, {{0.353, 0.297, 0.451, 0.613}, 0.0, -0.0043, false}},
     1.0f},
    {"StillCamera_AShiftJustUnderAndJustOverATenthOfTheCrop",
     {{{0.113, 0.217, 0.497, 0.503}, 0.0477, 0.0, false}, {{0.353, 0.297, 0.451, 0.613}, 0.0, -0.0645, false}},
     1.0f},
    {"StillCamera_EachPersonsPartMovesWithThem",
     {WithMembers({{0.113, 0.217, 0.497, 0.503}, 0.0613, 0.0, false},
                  {{{0.1513, 0.2517, 0.3513, 0.6117}, 0.0613, 0.0, false},
                   {{0.2913, 0.1917, 0.4517, 0.5513}, 0.0, 0.0, true},
                   {{0.3713, 0.4117, 0.5917, 0.7513}, 0.0, -0.0213, false}}),
      WithMembers({{0.353, 0.297, 0.451, 0.613}, 0.0, 0.0, true}, {{{0.4113, 0.3517, 0.7117, 0.8113}, 0.0, 0.0, false}})},
     1.0f},
    {"StillCamera_CropPastTheFrameEdgesWithTheBackground", {{{-0.213, -0.157, 0.503, 0.611}, 0.0217, 0.0, true}}, 1.0f},
    {"StillCamera_NoCropNoBackground", {}, 1.0f},
    {"MovingCamera_NineCrops", NineTiles(), 0.0f},
    {"StillCamera_NineCrops", NineTiles(), 1.0f},
};

// The largest of `picture`'s texels (nearest) at (u, v) and at the eight points around it a
// step of (0.02, 0.035) away: what lies near the point.
double NearestAround(const Picture& picture, double u, double v) {
    double most = 0.0;
    for (int k = 0; k < 9; ++k)
        most = std::max(most, Nearest(picture, u + (k % 3 - 1) * 0.02, v + (k / 3 - 1) * 0.035)[0]);
    return most;
}

// Tolerance of the merge: the values are samples of answers (read with linear filtering), of the
// background and of the scan's evidence (read texel by texel), and their maximum. Float rounding
// of q (a division of differences near 1) moves a sample by about 1e-6 of a texel; weights rounded
// to 8 bits move it by up to 2/256 of the step between its texels (see the network's input). The
// maximum of values with these errors strays by no more than the worst of them. Measured on
// Mesa's llvmpipe: at most 3e-6, a thousandth of what is allowed; an answer read upside down, the
// background counted outside the crops or a kept answer left where it was read moves values by
// tenths.
Expected MergeAt(const MergeCase& row, const std::vector<Picture>& answers, const Picture& background,
                 const std::vector<const Picture*>& scanViews, int x, int y) {
    const double u = CentreOf(x, kMergeWidth), v = CentreOf(y, kMergeHeight);
    // The background here and near the point, and the scan's evidence near it (its latest views,
    // its tiles of this walk and the one before).
    const double here = row.backgroundTrust * Nearest(background, u, v)[0];
    const double nearLearnt = row.backgroundTrust * NearestAround(background, u, v);
    double nearScan = 0.0;
    for (const Picture* evidence : scanViews) nearScan = std::max(nearScan, NearestAround(*evidence, u, v));
    double person = 0.0, step = 0.0;
    bool inside = false, freshInside = false, movingInside = false, decided = true;
    // Whether a fraction of a view is inside it; undecided near its edges.
    auto within = [&](double q0, double q1) {
        if (NearEdge(q0, 0) || NearEdge(q0, 1) || NearEdge(q1, 0) || NearEdge(q1, 1)) decided = false;
        return q0 >= 0 && q0 <= 1 && q1 >= 0 && q1 <= 1;
    };
    for (std::size_t i = 0; i < row.answers.size(); ++i) {
        const KeptAnswer& kept = row.answers[i];
        if (row.backgroundTrust >= 0.5f) {
            if (nearScan < 0.3 && nearLearnt < 0.25) continue;
            // Where one of its people is now, their part of the answer, moved with them: an older
            // one counts where the background sees a person here, or, if they have not moved,
            // where they stand still in the scene or nobody moves nearby.
            bool own = false;
            for (const KeptAnswer::Member& member : kept.members) {
                const double* place = member.place;
                if (NearEdge(u, place[0]) || NearEdge(v, place[1]) || NearEdge(u, place[2]) || NearEdge(v, place[3]))
                    decided = false;
                if (u < place[0] || v < place[1] || u > place[2] || v > place[3]) continue;
                const double mx = (u - member.shiftX - kept.view.x) / kept.view.width;
                const double my = (v - member.shiftY - kept.view.y) / kept.view.height;
                if (!within(mx, my)) continue;
                const bool moved = std::hypot(member.shiftX / kept.view.width, member.shiftY / kept.view.height) >= 0.1;
                own = true;
                inside = true;
                freshInside = freshInside || kept.fresh;
                movingInside = movingInside || moved;
                if (!(kept.fresh || here >= 0.25 || (!moved && (member.stillInScene || nearLearnt < 0.25)))) continue;
                const Sample s = Linear(answers[i], mx, 1.0 - my);
                person = std::max(person, s.value[0]);
                step = std::max(step, s.step);
            }
            if (own) continue;
        }
        const double px = u - kept.shiftX, py = v - kept.shiftY;
        const double qx = (px - kept.view.x) / kept.view.width;
        const double qy = (py - kept.view.y) / kept.view.height;
        if (NearEdge(qx, 0) || NearEdge(qx, 1) || NearEdge(qy, 0) || NearEdge(qy, 1)) decided = false;
        if (qx < 0 || qx > 1 || qy < 0 || qy > 1) continue;
        // Its person moved since the answer was read: by a tenth of the crop's side or more.
        const bool moving = std::hypot(kept.shiftX / kept.view.width, kept.shiftY / kept.view.height) >= 0.1;
        bool counts = true;
        if (row.backgroundTrust < 0.5f) {
            // On a moving camera, only the part of an answer on its own people counts, all the
            // kept answers alike.
            const double* own = kept.people;
            if (NearEdge(px, own[0]) || NearEdge(py, own[1]) || NearEdge(px, own[2]) || NearEdge(py, own[3])) decided = false;
            if (px < own[0] || py < own[1] || px > own[2] || py > own[3]) continue;
        } else {
            // On a still camera, an answer counts only near what the scan or the background sees
            // of a person (above); away from its people, moved with its lead, and an older one
            // only where the background sees a person here, or, if its lead stands still, where
            // nobody moves nearby.
            counts = kept.fresh || here >= 0.25 || (!moving && nearLearnt < 0.25);
        }
        inside = true;
        freshInside = freshInside || kept.fresh;
        movingInside = movingInside || moving;
        if (!counts) continue;
        // The answer's rows run from the top of its view.
        const Sample s = Linear(answers[i], qx, 1.0 - qy);
        person = std::max(person, s.value[0]);
        step = std::max(step, s.step);
    }
    // The background counts only inside some crop, and only as far as it is trusted.
    if (inside) person = std::max(person, here);
    // How far the answer can be followed at once: fully, unless the point lies only in crops
    // whose answers are older than this frame; then half on a moving camera, and on a still one
    // from half (a crop's person moved since) or nothing (they all stand still) up to full as far
    // as the background sees a person (a smoothstep from 0.5 to 0.9).
    double trust = 1.0, trustAllowed = 0.0;
    if (inside && !freshInside) {
        if (row.backgroundTrust < 0.5f) {
            trust = 0.5;
        } else {
            const double t = std::clamp((here - 0.5) / 0.4, 0.0, 1.0);
            const double floor = movingInside ? 0.5 : 0.0;
            trust = floor + (1.0 - floor) * t * t * (3.0 - 2.0 * t);
            trustAllowed = kFloatError;
        }
    }
    Expected e;
    e.value = {person, trust, 0.0, 1.0};
    e.allowed = {kFloatError + kWeightError * step, trustAllowed, 0.0, 0.0};
    e.decided = decided;
    return e;
}

class CropMerge : public vyrtest::GlTest {};

TEST_F(CropMerge, TakesTheLargestAnswerWhereEachCropLies) {
    Textures textures;
    // Every slot holds an answer, also those past slotCount: the merge must not read them.
    std::vector<Picture> answers;
    std::vector<vyrtest::TextureInput> inputs;
    std::vector<std::string> samplerNames;
    for (int i = 0; i < matting::kMergeSlots; ++i) samplerNames.push_back("slots[" + std::to_string(i) + "]");
    for (int i = 0; i < matting::kMergeSlots; ++i) {
        answers.push_back(CraftedAnswer(kAnswerWidth, kAnswerHeight, i));
        inputs.push_back({samplerNames[i].c_str(), PictureTexture(textures, answers.back(), GL_RGBA32F, GL_LINEAR)});
    }
    const Picture background = CraftedBackground(), scan = CraftedScanEvidence();
    const Picture tiles = CraftedTileEvidence(0), earlierTiles = CraftedTileEvidence(1);
    inputs.push_back({"background", PictureTexture(textures, background, GL_RGBA32F, GL_NEAREST)});
    inputs.push_back({"scanEvidence", PictureTexture(textures, scan, GL_RGBA32F, GL_NEAREST)});
    inputs.push_back({"tileEvidence", PictureTexture(textures, tiles, GL_RGBA32F, GL_NEAREST)});
    inputs.push_back({"earlierTileEvidence", PictureTexture(textures, earlierTiles, GL_RGBA32F, GL_NEAREST)});
    ffglex::ShaderProgram program;
    ASSERT_TRUE(vyrtest::Compile(program, matting::kMatteVertexShader, matting::kCropMergeFragment));

    WorstCase worst;
    for (const MergeCase& row : kMergeCases) {
        SCOPED_TRACE(row.name);
        ASSERT_LE(row.answers.size(), static_cast<std::size_t>(matting::kMergeSlots));
        const vyrtest::FloatImage merged =
            vyrtest::RenderToFloat(program, kMergeWidth, kMergeHeight, inputs, [&](ffglex::ShaderProgram& p) {
                for (std::size_t i = 0; i < row.answers.size(); ++i) {
                    const KeptAnswer& kept = row.answers[i];
                    const std::string index = "[" + std::to_string(i) + "]";
                    p.Set("slotView" + index, static_cast<float>(kept.view.x), static_cast<float>(kept.view.y),
                          static_cast<float>(kept.view.width), static_cast<float>(kept.view.height));
                    p.Set("slotShift" + index, static_cast<float>(kept.shiftX), static_cast<float>(kept.shiftY));
                    p.Set("slotFresh" + index, kept.fresh ? 1 : 0);
                    p.Set("slotPeople" + index, static_cast<float>(kept.people[0]), static_cast<float>(kept.people[1]),
                          static_cast<float>(kept.people[2]), static_cast<float>(kept.people[3]));
                    p.Set("slotMemberCount" + index, static_cast<int>(kept.members.size()));
                    for (std::size_t m = 0; m < kept.members.size(); ++m) {
                        const KeptAnswer::Member& member = kept.members[m];
                        const std::string at = "[" + std::to_string(i * 4 + m) + "]";
                        p.Set("memberPlace" + at, static_cast<float>(member.place[0]), static_cast<float>(member.place[1]),
                              static_cast<float>(member.place[2]), static_cast<float>(member.place[3]));
                        p.Set("memberShift" + at, static_cast<float>(member.shiftX), static_cast<float>(member.shiftY),
                              member.stillInScene ? 0.0f : 1.0f, 0.0f);
                    }
                }
                p.Set("slotCount", static_cast<int>(row.answers.size()));
                p.Set("backgroundTrust", row.backgroundTrust);
            });
        const Agreement agreement =
            CompareImage(merged, [&](int x, int y) {
                return MergeAt(row, answers, background, {&scan, &tiles, &earlierTiles}, x, y);
            });
        ExpectAgreement(agreement, "the merged person probability");
        worst.Add(row.name, agreement);
    }
    program.Release();
    worst.Record();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
