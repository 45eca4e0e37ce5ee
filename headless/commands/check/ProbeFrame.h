// One frame run the way the check watches it: the host clears its float framebuffer to a
// sentinel colour, binds it with a matching viewport, as hosts do, and calls function 17
// straight through plugMain (nothing of the host's puts state back in between); then it reads
// the GL errors, the state that changed and the frame itself. The inputs carry a known
// gradient, optionally in a padded texture.
#pragma once

#include "headless/core/PluginInstance.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ffglhost {

// The colour the host clears to before each frame. No plug-in writes it by chance (green is
// far out of range), so pixels still holding it were left unwritten.
constexpr std::array<float, 4> kUnwrittenSentinel = {0.1234f, -7.0f, 0.5678f, 0.25f};

struct ProbeFrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t inputHardwareWidth = 0;  // 0: the inputs are as large as the frame
    std::uint32_t inputHardwareHeight = 0;
};

std::string sizeLabel(const ProbeFrameSize& size);  // "333x77" or "333x77 (input padded to 336x80)"

struct ProbeFrameResult {
    FFUInt32 answer = FF_FAIL;
    std::vector<std::string> glErrors;      // "GL_INVALID_OPERATION", in the order GL gave them
    std::vector<std::string> stateChanges;  // GlStateSnapshot differences
    std::size_t pixels = 0;
    std::size_t nonFinitePixels = 0;
    std::size_t unwrittenPixels = 0;
};

// The errors GL holds now, emptied.
std::vector<std::string> takeGlErrors();

class ProbeFrame {
public:
    // Needs the GL context current. inputCount inputs of the known gradient.
    ProbeFrame(const ProbeFrameSize& size, std::size_t inputCount);
    ProbeFrame(const ProbeFrame&) = delete;
    ProbeFrame& operator=(const ProbeFrame&) = delete;

    ProbeFrameResult run(headless::PluginInstance& instance, double seconds);
    void release();

private:
    std::vector<std::unique_ptr<headless::InputTexture>> inputs_;
    std::vector<FFGLTextureStruct> inputRecords_;
    headless::HostFramebuffer target_;
    headless::FrameRecord record_;
    std::vector<float> pixels_;
};

}  // namespace ffglhost
