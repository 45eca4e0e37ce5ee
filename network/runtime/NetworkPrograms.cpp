/*
 * Builds a pass's fragment shader from defines, the common text and the body for its kind, then
 * compiles it on first request. The assembled text is itself the cache key, so two passes share a
 * program exactly when their texts match. Tensor sizes and padding are uniforms and stay out of
 * the text, which lets passes of different sizes share.
 */
#include "network/runtime/NetworkPrograms.h"

#include "network/runtime/NetworkShaders.h"
#include "network/runtime/SamplerUnits.h"

namespace network {

namespace {

// Such a tensor holds one texel per slice, so a broadcast read uses (slice, 0) whatever the output
// pixel.
bool IsChannelVector(const NetworkDescription& description, int tensor) {
    const PlaneShape shape = ShapeOf(description.tensors[tensor]);
    return shape.height == 1 && shape.width == 1;
}

std::string Define(const char* name, int value) {
    return std::string("#define ") + name + " " + std::to_string(value) + "\n";
}

// Whatever changes the shader must show up here, because the cache tells variants apart by this
// text alone.
std::string Defines(const NetworkDescription& description, const NetworkPass& pass, int constantBlock) {
    std::string text;
    if (pass.weightOperation >= 0) text += Define("CONSTANT_BLOCK", constantBlock);
    if (pass.input.gate >= 0) text += "#define GATED\n";
    if (pass.combine != CombineCode::None) {
        text += "#define SECOND\n";
        text += Define("COMBINE", static_cast<int>(pass.combine));
        if (pass.second.gate >= 0) text += "#define SECOND_GATED\n";
        const int output = pass.output;
        // With a 1x1 output no broadcast is needed: the ordinary read at slice * 1 + 0 already
        // lands on the same texel.
        if (IsChannelVector(description, pass.second.tensor) && !IsChannelVector(description, output))
            text += "#define SECOND_BROADCAST\n";
    }
    if (pass.kind == PassKind::Elementwise && IsChannelVector(description, pass.input.tensor) &&
        !IsChannelVector(description, pass.output))
        text += "#define SOURCE_BROADCAST\n";
    text += Define("ACTIVATION", static_cast<int>(pass.activation));
    text += Define("UNARY", static_cast<int>(pass.unary));
    text += Define("AFTER_COMBINE", static_cast<int>(pass.afterCombine));
    // Only these four bodies use the kernel and stride macros; leaving them out elsewhere avoids
    // needless variants.
    if (pass.kind == PassKind::Convolution || pass.kind == PassKind::Depthwise ||
        pass.kind == PassKind::TransposeConvolution || pass.kind == PassKind::MaxPool) {
        text += Define("KERNEL_H", pass.kernelHeight) + Define("KERNEL_W", pass.kernelWidth);
        text += Define("STRIDE_H", pass.strideHeight) + Define("STRIDE_W", pass.strideWidth);
    }
    return text;
}

const char* Body(PassKind kind) {
    switch (kind) {
        case PassKind::Convolution: return kConvolutionBody;
        case PassKind::Depthwise: return kDepthwiseBody;
        case PassKind::TransposeConvolution: return kTransposeConvolutionBody;
        case PassKind::GlobalAveragePool: return kGlobalAveragePoolBody;
        case PassKind::Resize: return kResizeBody;
        case PassKind::MaxPool: return kMaxPoolBody;
        case PassKind::Elementwise: break;
    }
    return kElementwiseBody;
}

}  // namespace

std::string NetworkPrograms::FragmentText(const NetworkDescription& description, const NetworkPass& pass,
                                          int constantBlock) {
    // GLSL wants the version line first, and the defines must precede the common text, which tests
    // them and sets missing codes to 0.
    return std::string("#version 410 core\n") + Defines(description, pass, constantBlock) + kNetworkCommon +
           Body(pass.kind);
}

ffglex::ShaderProgram* NetworkPrograms::For(const NetworkDescription& description, const NetworkPass& pass,
                                            std::string& error) {
    const std::string text = FragmentText(description, pass, constantBlock);
    auto found = programs.find(text);
    if (found != programs.end()) return found->second.get();
    auto program = std::make_unique<ffglex::ShaderProgram>();
    // A failed program is not stored, so asking again compiles again.
    if (!program->Compile(kNetworkVertexShader, "", text)) {
        error = "a network pass program did not compile";
        return nullptr;
    }
    AssignSamplerUnits(*program,
                       {{"source", kSourceUnit}, {"gate", kGateUnit}, {"second", kSecondUnit}, {"secondGate", kSecondGateUnit}});
    // Every program takes its constants through the same binding point.
    const GLuint block = glGetUniformBlockIndex(program->GetGLID(), "Constants");
    // GLSL 4.10 has no binding qualifier for blocks, so the point is set here. Passes without
    // constants declare no block and give GL_INVALID_INDEX.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program->GetGLID(), block, kConstantsBinding);
    // Taken before the move empties the pointer. The map owns the program, and the returned
    // address holds until Release().
    ffglex::ShaderProgram* made = program.get();
    programs.emplace(text, std::move(program));
    return made;
}

void NetworkPrograms::Release() {
    for (auto& entry : programs) entry.second->Release();
    programs.clear();
}

}  // namespace network
