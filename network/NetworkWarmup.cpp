/*
 * Describes a network's programs ahead of their first use: for each pass of its plan, the shader
 * texts with the format and size of the textures it samples. FindHostFormats() supplies the
 * formats that depend on the host, for the passes around the network, and WarmupSliceMs() settles
 * once how much of a frame the work may take.
 */
#include "network/NetworkWarmup.h"

#include <cstdlib>

#include "ffglex/ScopedBindings.h"
#include "ffglqs/OfflineRender.h"
#include "network/runtime/NetworkPlan.h"
#include "network/runtime/NetworkPrograms.h"
#include "network/runtime/NetworkRunner.h"
#include "network/runtime/NetworkShaders.h"
#include "network/runtime/SamplerUnits.h"

namespace network {

namespace {

// A colour format from the sizes and type of a framebuffer's colour buffer.
GLenum ColourBufferFormat(GLenum attachment) {
    // These starting values stand if a query fails, since GL then writes nothing, and lead to
    // GL_RGBA8.
    GLint type = GL_UNSIGNED_NORMALIZED, red = 8;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
    // Only red's size decides: 16 float bits give GL_RGBA16F and 32 give GL_RGBA32F, while a
    // 10-bit normalised buffer goes up to GL_RGBA16.
    if (type == GL_FLOAT) return red > 16 ? GL_RGBA32F : GL_RGBA16F;
    return red > 8 ? GL_RGBA16 : GL_RGBA8;
}

}  // namespace

void FindHostFormats(GLuint input, GLuint framebuffer, HostFormats& formats) {
    {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, input);
        GLint format = GL_RGBA8;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        formats.input = static_cast<GLenum>(format);
    }
    ffglex::ScopedFBOBinding binding(framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    // The default framebuffer has no GL_COLOR_ATTACHMENT0; its colour buffer is queried as
    // GL_BACK_LEFT.
    formats.output = ColourBufferFormat(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK_LEFT);
}

WarmupSampler TensorRead(const char* name, int unit, const NetworkDescription& network, int tensor) {
    const PlaneShape shape = ShapeOf(network.tensors[tensor]);
    // Four channels share a texel and the count rounds up: a tensor 10 wide with 6 channels takes
    // 2 texels a pixel, so 20 across.
    return {name, unit, GL_RGBA32F, GL_NEAREST, shape.width * ((shape.channels + 3) / 4), shape.height};
}

std::vector<WarmupProgram> NetworkWarmupPrograms(const NetworkDescription& network) {
    std::vector<WarmupProgram> programs;
    const NetworkPlan plan = PlanNetwork(network);
    if (!plan.error.empty()) return programs;  // the runner reports it when it is made
    const int constantBlock = NetworkConstantBlock();
    for (const NetworkPass& pass : plan.passes) {
        WarmupProgram program;
        program.vertex = kNetworkVertexShader;
        program.fragment = NetworkPrograms::FragmentText(network, pass, constantBlock);
        program.samplers = {TensorRead("source", kSourceUnit, network, pass.input.tensor)};
        if (pass.input.gate >= 0) program.samplers.push_back(TensorRead("gate", kGateUnit, network, pass.input.gate));
        if (pass.combine != CombineCode::None)
            program.samplers.push_back(TensorRead("second", kSecondUnit, network, pass.second.tensor));
        if (pass.combine != CombineCode::None && pass.second.gate >= 0)
            program.samplers.push_back(TensorRead("secondGate", kSecondGateUnit, network, pass.second.gate));
        if (pass.weightOperation >= 0) program.blocks = {{"Constants", kConstantsBinding, constantBlock * 16}};
        programs.push_back(std::move(program));
    }
    return programs;
}

double WarmupSliceMs() {
    static const double slice = [] {
        const double byDefault = ffglqs::HostRendersOffline() ? 0.0 : 4.0;
        const char* text = std::getenv("VYR_ALPHA_WARM_UP_MS");
        if (!text || !*text) return byDefault;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // Text that does not begin with a number, a negative value or a NaN falls back to the
        // default. Parsing stops at the first character that does not fit, so "8ms" gives 8.
        return end != text && value >= 0.0 ? value : byDefault;
    }();
    return slice;
}

}  // namespace network
