/*
 * Runs a plug-in for one frame and measures what it did to the picture and to the GL state. The
 * constructor makes the float target and the gradient inputs once; run() can then be called again
 * and again on them, since it clears the target and builds the call's record anew each time. The
 * order inside run() matters: the host's own GL work is done and its errors are drained before the
 * first state snapshot, so that what is read afterwards can be put down to the plug-in. ProbeFrame
 * and takeGlErrors() need a current GL context.
 */
#include "headless/commands/check/ProbeFrame.h"

#include "headless/core/GlStateSnapshot.h"
#include "headless/core/MixedValue.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/CurrentGl.h"

#include <cmath>

namespace ffglhost {
namespace {

// Every unit the context has: a plug-in may bind a texture on any of them.
constexpr int kAllTextureUnits = 1 << 16;

std::string glErrorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "GL error " + std::to_string(error);
    }
}

// Opaque premultiplied gradient: red across, green up, a constant blue.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(std::size_t(y) * width + x) * 4];
            // Adding 1 before the division makes the last column exactly 255, whatever the width:
            // a width of 4 gives 63, 127, 191, 255. In frames wider than 255 the first columns
            // still round down to 0.
            pixel[0] = std::uint8_t(255 * (x + 1) / width);
            pixel[1] = std::uint8_t(255 * (y + 1) / height);
            pixel[2] = 96;
            pixel[3] = 255;
        }
    return pixels;
}

}  // namespace

std::string sizeLabel(const ProbeFrameSize& size) {
    std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (size.inputHardwareWidth)
        label += " (input padded to " + std::to_string(size.inputHardwareWidth) + "x" +
                 std::to_string(size.inputHardwareHeight) + ")";
    return label;
}

std::vector<std::string> takeGlErrors() {
    const headless::GlFunctions& gl = headless::currentGl("check");
    std::vector<std::string> errors;
    // GL keeps one flag per kind of error, so the loop ends; the bound guards a lost context.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = gl.GetError();
        if (error == GL_NO_ERROR) break;
        errors.push_back(glErrorName(error));
    }
    return errors;
}

// The target has to be a float format: a normalised 8-bit one would clamp the sentinel's green of
// -7, and run() could no longer tell unwritten pixels.
ProbeFrame::ProbeFrame(const ProbeFrameSize& size, std::size_t inputCount)
    : target_(size.width, size.height, headless::FramebufferFormat::RGBA32F) {
    const std::vector<std::uint8_t> picture = gradient(size.width, size.height);
    for (std::size_t i = 0; i < inputCount; ++i) {
        inputs_.push_back(std::make_unique<headless::InputTexture>(picture, size.width, size.height,
                                                                   size.inputHardwareWidth, size.inputHardwareHeight));
        inputRecords_.push_back(inputs_.back()->record());
    }
}

// The records stay in inputRecords_ and still describe the released textures, so no run() may
// follow.
void ProbeFrame::release() {
    for (auto& input : inputs_) input->release();
    target_.release();
}

ProbeFrameResult ProbeFrame::run(headless::PluginInstance& instance, double seconds) {
    const headless::GlFunctions& gl = headless::currentGl("check");
    ProbeFrameResult result;
    instance.setTime(seconds);
    target_.clear(kUnwrittenSentinel[0], kUnwrittenSentinel[1], kUnwrittenSentinel[2], kUnwrittenSentinel[3]);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target_.fbo());
    gl.Viewport(0, 0, GLsizei(target_.width()), GLsizei(target_.height()));
    takeGlErrors();  // the host's own, if any, are not the plug-in's

    const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(kAllTextureUnits);
    ProcessOpenGLStruct& record = record_.build(inputRecords_.data(), inputRecords_.size(), target_.fbo());
    result.answer = headless::uintOf(
        instance.library().call(FF_PROCESS_OPENGL, headless::mixedFromPointer(&record), instance.id()));
    // Read before the second snapshot and the readback, whose own GL calls could otherwise add
    // errors to the plug-in's.
    result.glErrors = takeGlErrors();
    result.stateChanges = headless::differences(before, headless::GlStateSnapshot::capture(kAllTextureUnits));

    target_.readFloat(pixels_);
    // Four floats a pixel: a 2x2 frame reads back as 16 floats, 4 pixels.
    result.pixels = pixels_.size() / 4;
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        const float* pixel = &pixels_[i];
        if (!std::isfinite(pixel[0]) || !std::isfinite(pixel[1]) || !std::isfinite(pixel[2]) || !std::isfinite(pixel[3]))
            ++result.nonFinitePixels;
        // Exact comparison works because the clear stored these same floats unrounded. All four
        // channels must match, so a pixel with even one channel changed counts as written. NaN and
        // infinity never equal the sentinel, so no pixel is counted both here and as non-finite.
        if (pixel[0] == kUnwrittenSentinel[0] && pixel[1] == kUnwrittenSentinel[1] &&
            pixel[2] == kUnwrittenSentinel[2] && pixel[3] == kUnwrittenSentinel[3])
            ++result.unwrittenPixels;
    }
    // Back to the host's own framebuffer, as a host moves on after a frame.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
}

}  // namespace ffglhost
