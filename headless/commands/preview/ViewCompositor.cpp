/*
 * Works out where a picture goes inside an area of the window and draws its texture there over
 * black or a checkerboard. placePicture gives a rectangle in pixels, and draw() turns one into
 * normalised device coordinates for a shader that makes its own four corners. create() must
 * succeed before draw() has any effect, and release() returns it to that state. All of them but
 * placePicture need the window's context current.
 */
#include "headless/commands/preview/ViewCompositor.h"

#include "headless/gl/GlProgram.h"

#include <algorithm>
#include <cmath>

namespace ffglhost::preview {
namespace {

// The rectangle comes as normalised device coordinates; the corners follow gl_VertexID, so
// no vertex buffer is needed.
constexpr const char* kViewVertexShader = R"(#version 410 core
uniform vec4 rectangle;  // x0, y0, x1, y1 in normalised device coordinates
out vec2 pictureCoordinate;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    pictureCoordinate = corner;
    gl_Position = vec4(mix(rectangle.xy, rectangle.zw, corner), 0.0, 1.0);
}
)";

// Premultiplied colour over the background: colour + background * (1 - alpha).
constexpr const char* kViewFragmentShader = R"(#version 410 core
uniform sampler2D picture;
uniform vec2 pictureShare;
uniform int checkerboard;
in vec2 pictureCoordinate;
out vec4 colour;
void main() {
    vec4 shown = texture(picture, pictureCoordinate * pictureShare);
    vec3 background = vec3(0.0);
    if (checkerboard != 0) {
        vec2 cell = floor(gl_FragCoord.xy / 12.0);
        background = mix(vec3(0.40), vec3(0.60), mod(cell.x + cell.y, 2.0));
    }
    colour = vec4(shown.rgb + background * (1.0 - shown.a), 1.0);
}
)";

}  // namespace

ViewRectangle placePicture(const ViewRectangle& area, std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                           bool fit) {
    // An empty picture or area gives a zero-sized rectangle, which draw() skips; this also avoids
    // dividing by zero below.
    if (pictureWidth == 0 || pictureHeight == 0 || area.width <= 0 || area.height <= 0) return {area.x, area.y, 0, 0};
    // The smaller ratio keeps the whole picture visible. For 1920x1080 in an 800x600 area at the
    // origin, the ratios are 0.417 and 0.556, so it becomes 800x450 placed at (0, 75). Without fit
    // it keeps its size and starts at (-560, -240), overhanging the area evenly.
    const float scale = fit ? std::min(area.width / float(pictureWidth), area.height / float(pictureHeight)) : 1.0f;
    const float width = std::round(float(pictureWidth) * scale), height = std::round(float(pictureHeight) * scale);
    return {std::round(area.x + (area.width - width) * 0.5f), std::round(area.y + (area.height - height) * 0.5f), width,
            height};
}

bool ViewCompositor::create(const PreviewGl& gl, std::string& error) {
    // Only the pointer is kept, so the function table must outlive this object.
    gl_ = &gl;
    program_ = headless::buildProgram(gl, kViewVertexShader, "", kViewFragmentShader, "preview's view", error);
    if (!program_) return false;
    rectangle_ = gl.GetUniformLocation(program_, "rectangle");
    share_ = gl.GetUniformLocation(program_, "pictureShare");
    checkerboard_ = gl.GetUniformLocation(program_, "checkerboard");
    picture_ = gl.GetUniformLocation(program_, "picture");
    gl.GenVertexArrays(1, &vertexArray_);
    // A sampler object overrides the texture's own filter and wrap settings, so the view looks the
    // same whatever the texture has, and the texture is not modified.
    gl.GenSamplers(1, &sampler_);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void ViewCompositor::release() {
    if (!gl_) return;
    if (program_) gl_->DeleteProgram(program_);
    if (vertexArray_) gl_->DeleteVertexArrays(1, &vertexArray_);
    if (sampler_) gl_->DeleteSamplers(1, &sampler_);
    // With the names zeroed, a second release() deletes nothing and draw() returns at once.
    program_ = vertexArray_ = sampler_ = 0;
}

void ViewCompositor::draw(std::uint32_t texture, float pictureShareX, float pictureShareY, const ViewRectangle& where,
                          const ViewRectangle& clipTo, int framebufferWidth, int framebufferHeight,
                          bool checkerboard) {
    if (!program_ || where.width <= 0 || where.height <= 0 || framebufferWidth <= 0 || framebufferHeight <= 0) return;
    const PreviewGl& gl = *gl_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, framebufferWidth, framebufferHeight);
    // The plug-ins and ImGui share this context, so state they may have left on is switched off
    // before drawing.
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_SCISSOR_TEST);
    // The picture can be larger than its area, so the scissor cuts off what overhangs. Like the
    // viewport, it counts from the bottom left.
    gl.Scissor(GLint(clipTo.x), GLint(clipTo.y), GLsizei(clipTo.width), GLsizei(clipTo.height));
    gl.UseProgram(program_);
    // Maps pixels 0 to framebufferWidth onto -1 to 1. In a framebuffer 1600 wide, a rectangle at x
    // 200 and 800 wide runs from -0.75 to 0.25.
    const float x0 = where.x / float(framebufferWidth) * 2.0f - 1.0f;
    const float y0 = where.y / float(framebufferHeight) * 2.0f - 1.0f;
    const float x1 = (where.x + where.width) / float(framebufferWidth) * 2.0f - 1.0f;
    const float y1 = (where.y + where.height) / float(framebufferHeight) * 2.0f - 1.0f;
    gl.Uniform4f(rectangle_, x0, y0, x1, y1);
    // The part of the texture the picture fills, from its lower left corner: 0.5 and 0.5 would
    // show that quarter only.
    gl.Uniform2f(share_, pictureShareX, pictureShareY);
    gl.Uniform1i(checkerboard_, checkerboard ? 1 : 0);
    gl.Uniform1i(picture_, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.BindSampler(0, sampler_);
    // A core profile draws nothing without a vertex array bound, even though this one has no
    // attributes.
    gl.BindVertexArray(vertexArray_);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.BindVertexArray(0);
    // A sampler left on unit 0 would override the settings of any texture drawn from that unit
    // later.
    gl.BindSampler(0, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.Disable(GL_SCISSOR_TEST);
}

}  // namespace ffglhost::preview
