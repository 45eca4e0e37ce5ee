/*
 * Turns a network description into a list of draws and executes them in plan order. Initialise
 * plans the passes, packs their constants, acquires the shared textures, gets a program for each
 * pass and uploads the constants last; any failure undoes the lot. Run then draws each pass into
 * its output tensor's framebuffer, reading tensors that the caller or earlier passes filled.
 * Passes with constants are drawn in chunks of output slices, since one uniform block may not hold
 * them all. GL state that Run touches is held by scoped guards.
 */
#include "network/runtime/NetworkRunner.h"

#include <algorithm>

#include "ffglex/ScopedBindings.h"
#include "network/runtime/ConstantPacking.h"
#include "network/runtime/NetworkPrograms.h"
#include "network/runtime/NetworkShaders.h"

namespace network {

namespace {

// The constants' uniform block: as large as the GL allows up to kLargestConstantBlock vec4s, and
// the offset alignment of a bound range, in vec4s.
int ConstantBlockSize() {
    // The starting value is the minimum GL guarantees: 16384 bytes / 16 = 1024 vec4s, also the
    // lower clamp. A limit of 65536 bytes gives 4096 before the upper clamp.
    GLint bytes = 16384;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &bytes);
    return std::clamp(bytes / 16, 1024, kLargestConstantBlock);
}
int ConstantAlignment() {
    GLint bytes = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &bytes);
    // Rounds up to whole vec4s: 256 bytes give 16, and 4 bytes give 19 / 16 = 1. Rounding down
    // could yield offsets GL refuses.
    return std::max(1, (bytes + 15) / 16);
}

// The uniform buffer bound at the constants' binding point (with its range) and the generic
// uniform buffer binding, put back as they were.
class ConstantsBindingGuard {
public:
    ConstantsBindingGuard() {
        glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &generic);
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, kConstantsBinding, &indexed);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_START, kConstantsBinding, &start);
        glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, kConstantsBinding, &size);
    }
    ~ConstantsBindingGuard() {
        // GL reports size 0 for a buffer bound whole with glBindBufferBase, and glBindBufferRange
        // rejects a zero size, so that case and an empty binding point go through the other call.
        if (indexed != 0 && size > 0)
            glBindBufferRange(GL_UNIFORM_BUFFER, kConstantsBinding, static_cast<GLuint>(indexed),
                              static_cast<GLintptr>(start), static_cast<GLsizeiptr>(size));
        else
            glBindBufferBase(GL_UNIFORM_BUFFER, kConstantsBinding, static_cast<GLuint>(indexed));
        // Must come last, because both indexed calls above also replace the generic binding.
        glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(generic));
    }
    ConstantsBindingGuard(const ConstantsBindingGuard&) = delete;
    ConstantsBindingGuard& operator=(const ConstantsBindingGuard&) = delete;

private:
    GLint generic = 0, indexed = 0;
    GLint64 start = 0, size = 0;
};

// Counts from the weighted operation's own tensors. A 1x1 convolution from 18x32x24 to 18x32x96
// costs 18 * 32 * 96 * 24 = 1327104. Doubles keep large networks from overflowing an int.
double PassMultiplyAdds(const NetworkDescription& description, const NetworkPass& pass) {
    if (pass.weightOperation < 0) return 0.0;
    const OperationDescription& op = description.operations[pass.weightOperation];
    const PlaneShape in = ShapeOf(description.tensors[op.inputs[0]]);
    const PlaneShape out = ShapeOf(description.tensors[op.output]);
    const double pixels = static_cast<double>(out.height) * out.width;
    switch (pass.kind) {
        case PassKind::Convolution:
            return pixels * out.channels * pass.kernelHeight * pass.kernelWidth * in.channels;
        case PassKind::Depthwise: return pixels * out.channels * pass.kernelHeight * pass.kernelWidth;
        // The kernel equals the stride, so each output pixel takes a single tap and the kernel
        // size does not count.
        case PassKind::TransposeConvolution: return pixels * out.channels * in.channels;
        default: return 0.0;
    }
}

// A program lacking the uniform is skipped, so Run can set "padding" for every kind. glUniform
// writes to the current program, so Use() must come first.
void SetInt3(ffglex::ShaderProgram& program, const char* name, int x, int y, int z) {
    const GLint location = program.FindUniform(name);
    if (location >= 0) glUniform3i(location, x, y, z);
}

void SetInt2(ffglex::ShaderProgram& program, const char* name, int x, int y) {
    const GLint location = program.FindUniform(name);
    if (location >= 0) glUniform2i(location, x, y);
}

void Bind(int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

// A planned pass with the program that draws it.
struct NetworkPassDraw {
    // A copy, since the plan is local to Initialise; the program pointer is borrowed from
    // NetworkPrograms and dies with its Release().
    NetworkPass pass;
    ffglex::ShaderProgram* program = nullptr;
};

int NetworkConstantBlock() { return ConstantBlockSize(); }

// Defined here because the header only forward-declares NetworkPassDraw and NetworkPrograms, and
// destroying the members needs the complete types.
NetworkRunner::NetworkRunner() = default;
NetworkRunner::~NetworkRunner() = default;

bool NetworkRunner::Initialise(const NetworkDescription& network) {
    Release();
    NetworkPlan plan = PlanNetwork(network);
    if (!plan.error.empty()) {
        error = plan.error;
        return false;
    }
    // Only the address is kept, so the caller's description must outlive its use here.
    description = &network;
    constantBlock = ConstantBlockSize();
    // Chunks depend on this context's limits: each must fit one block and start at an offset GL
    // can bind.
    const PackedConstants constants = PackConstants(network, plan.passes, constantBlock, ConstantAlignment());
    if (!constants.error.empty()) {
        error = constants.error;
        // Nothing else has been made yet, and a full Release() would wipe the error just set.
        description = nullptr;
        return false;
    }
    programs = std::make_unique<NetworkPrograms>(constantBlock);
    multiplyAdds = 0.0;
    bool made = quad.Initialise();
    // The activations are scratch, shared by every runner of the network in the context.
    if (made) {
        made = AcquireSharedActivations(activations, network, plan.written);
        if (!made) error = "a tensor's texture could not be made";
        tensors = activations.Tensors();
    }
    for (const NetworkPass& pass : plan.passes) {
        if (!made) break;
        NetworkPassDraw draw{pass, programs->For(network, pass, error)};
        made = draw.program != nullptr;
        multiplyAdds += PassMultiplyAdds(network, pass);
        passes.push_back(std::move(draw));
    }
    if (made) {
        made = AcquireSharedConstants(sharedConstants, network, constants.values);
        if (!made) error = "the constants' buffer could not be made";
    }
    if (!made) {
        // Release() clears the error, so the reason is carried across it.
        const std::string reason = error;
        Release();
        error = reason;
        return false;
    }
    ready = true;
    return true;
}

// Initialise calls this first, so it must also work on a runner that was never set up. The
// programs are released before their owner is reset, and the draws holding pointers to them are
// cleared too.
void NetworkRunner::Release() {
    ReleaseSharedActivations(activations);
    tensors.clear();
    ReleaseSharedConstants(sharedConstants);
    if (programs) programs->Release();
    programs.reset();
    quad.Release();
    passes.clear();
    description = nullptr;
    ready = false;
    error.clear();
}

// The accessors index without checks: Input and the Outputs need a successful Initialise, as the
// description is null otherwise.
const TensorTexture& NetworkRunner::Input() const { return tensors[description->input]; }
const TensorTexture& NetworkRunner::Output() const { return tensors[description->output]; }
const TensorTexture& NetworkRunner::Output(int k) const { return tensors[description->outputs[k]]; }
const TensorTexture& NetworkRunner::Activation(int tensorIndex) const { return tensors[tensorIndex]; }
int NetworkRunner::PassCount() const { return static_cast<int>(passes.size()); }

// The empty function tests false in the loop, so no callback is made.
void NetworkRunner::Run() { Run({}); }

std::string NetworkRunner::DescribePass(int i) const {
    if (i < 0 || i >= PassCount()) return {};
    const NetworkPass& pass = passes[i].pass;
    // Indexed by the enum's value, so the order must follow PassKind; the activation names
    // likewise follow ActivationCode.
    static const char* const kinds[] = {"conv",   "depthwise",   "transposed conv", "mean",
                                        "resize", "elementwise", "max pool"};
    static const char* const activationNames[] = {"", "relu", "relu6", "hardswish", "logistic"};
    auto shape = [&](int t) {
        const TensorTexture& tensor = tensors[t];
        return std::to_string(tensor.height) + "x" + std::to_string(tensor.width) + "x" +
               std::to_string(tensor.channels);
    };
    std::string text = kinds[static_cast<int>(pass.kind)];
    if (pass.weightOperation >= 0 || pass.kind == PassKind::MaxPool)
        text += " " + std::to_string(pass.kernelHeight) + "x" + std::to_string(pass.kernelWidth) + " /" +
                std::to_string(pass.strideHeight);
    text += " " + shape(pass.input.tensor) + " -> " + shape(pass.output);
    if (pass.input.gate >= 0) text += " gated";
    if (pass.combine == CombineCode::Add) text += " +add";
    if (pass.combine == CombineCode::Multiply) text += " +mul";
    // Names follow the combine mark, so "+add +relu" does not tell whether the relu is applied
    // before or after the addition.
    for (ActivationCode code : {pass.activation, pass.unary, pass.afterCombine})
        if (code != ActivationCode::None) text += std::string(" +") + activationNames[static_cast<int>(code)];
    return text;
}

void NetworkRunner::Run(const std::function<void(int)>& afterPass) {
    if (!ready) return;
    ffglex::ScopedFBOBinding framebufferGuard(0, ffglex::ScopedFBOBinding::Target::Draw);
    // The size is a placeholder; each draw sets its own viewport.
    ffglex::ScopedViewport viewportGuard(0, 0, 1, 1);
    ffglex::ScopedShaderBinding programGuard(0);
    ffglex::ScopedTextureBinding unit0(GL_TEXTURE0, GL_TEXTURE_2D, 0);
    ffglex::ScopedTextureBinding unit1(GL_TEXTURE1, GL_TEXTURE_2D, 0);
    ffglex::ScopedTextureBinding unit2(GL_TEXTURE2, GL_TEXTURE_2D, 0);
    ffglex::ScopedTextureBinding unit3(GL_TEXTURE3, GL_TEXTURE_2D, 0);
    ConstantsBindingGuard constantsGuard;
    for (const NetworkPassDraw& draw : passes) {
        const NetworkPass& pass = draw.pass;
        ffglex::ShaderProgram& program = *draw.program;
        const TensorTexture& out = tensors[pass.output];
        const TensorTexture& in = tensors[pass.input.tensor];
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out.framebuffer);
        program.Use();
        SetInt3(program, "sourceShape", in.height, in.width, in.Slices());
        SetInt3(program, "outputShape", out.height, out.width, out.Slices());
        SetInt2(program, "padding", pass.padTop, pass.padLeft);
        Bind(kSourceUnit, in.texture);
        if (pass.input.gate >= 0) Bind(kGateUnit, tensors[pass.input.gate].texture);
        if (pass.combine != CombineCode::None) {
            const TensorTexture& second = tensors[pass.second.tensor];
            SetInt3(program, "secondShape", second.height, second.width, second.Slices());
            Bind(kSecondUnit, second.texture);
            if (pass.second.gate >= 0) Bind(kSecondGateUnit, tensors[pass.second.gate].texture);
        }
        if (pass.kind == PassKind::Resize) {
            // Aligned corners map 18 rows to 35 with 17 / 34 = 0.5; otherwise 18 to 36 gives 18 /
            // 36 = 0.5. An output of one element takes the plain ratio, which avoids dividing by
            // zero.
            auto scaleOf = [&](int inSize, int outSize) {
                if (pass.alignCorners && outSize > 1)
                    return static_cast<float>(inSize - 1) / static_cast<float>(outSize - 1);
                return static_cast<float>(inSize) / static_cast<float>(outSize);
            };
            program.Set("scale", scaleOf(in.height, out.height), scaleOf(in.width, out.width));
            program.Set("halfPixelCenters", pass.halfPixelCenters ? 1 : 0);
        }
        // No constants to split, so one draw covers all slices.
        if (pass.chunks.empty()) {
            glViewport(0, 0, out.TextureWidth(), out.height);
            quad.Draw();
        }
        // A convolution draws each run of output slices with its own constants bound.
        for (const NetworkPass::ConstantChunk& chunk : pass.chunks) {
            // Offsets count vec4s of 16 bytes. The full block length is bound even for a short
            // chunk, because the shader declares an array that long.
            glBindBufferRange(GL_UNIFORM_BUFFER, kConstantsBinding, sharedConstants.Buffer(),
                              static_cast<GLintptr>(chunk.offset) * 16, static_cast<GLsizeiptr>(constantBlock) * 16);
            program.Set("firstSlice", chunk.firstSlice);
            program.Set("chunkSlices", chunk.slices);
            // Slices lie side by side, so with width 32 a chunk of 8 slices from slice 8 covers x
            // 256 to 511. gl_FragCoord stays in whole-texture coordinates, so the shader finds
            // slices 8 to 15 and subtracts firstSlice to index the constants.
            glViewport(chunk.firstSlice * out.width, 0, chunk.slices * out.width, out.height);
            quad.Draw();
        }
        // The index comes from the element's address, so the loop must iterate by reference.
        if (afterPass) afterPass(static_cast<int>(&draw - passes.data()));
    }
}

}  // namespace network
