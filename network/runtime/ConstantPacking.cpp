/*
 * Unpacks the half-float weights and biases of each convolution pass into vec4 texels, four output
 * channels to a slice, and joins them into one float array. Each pass is first packed into two
 * scratch packers, one for biases and one for weights, because a chunk needs a run of slices from
 * both. The chunk offsets written back into the passes count vec4s from the start of that array,
 * so the passes and the values returned belong together.
 */
#include "network/runtime/ConstantPacking.h"

#include <algorithm>

#include "network/model/HalfFloat.h"

namespace network {

namespace {

// Grows a list of texels in the order its methods are called. It keeps a reference to the
// description, which must outlive it.
class Packer {
public:
    explicit Packer(const NetworkDescription& description) : description(description) {}

    // Appends one texel; its four components from `value(k)` for k = 0..3.
    template <class Value>
    void Texel(Value value) {
        for (int k = 0; k < 4; ++k) texels.push_back(value(k));
    }

    // `index` counts values within the tensor, not texels. The tensor must be a constant, since an
    // activation's halfOffset is -1.
    float Constant(int tensor, int index) const {
        const TensorDescription& t = description.tensors[tensor];
        return HalfToFloat(description.halfValues[t.halfOffset + index]);
    }

    // Bias texels: slice s holds channels 4s .. 4s+3.
    void Bias(int tensor, int channels) {
        // Six channels give two texels, the second holding biases 4 and 5 and then two zeros.
        for (int s = 0; s < (channels + 3) / 4; ++s)
            Texel([&](int k) { return 4 * s + k < channels ? Constant(tensor, 4 * s + k) : 0.0f; });
    }

    // Weights [out, kh, kw, in] for the convolution layout: output slice, tap, input slice, then
    // one texel per input channel of the slice holding its four output channels.
    void Convolution(int tensor) {
        const TensorDescription& w = description.tensors[tensor];
        const int outs = w.shape[0], kh = w.shape[1], kw = w.shape[2], ins = w.shape[3];
        // Every slice gets the same number of texels, even when the channels do not fill it;
        // PackConstants divides by the slice count and depends on this.
        for (int so = 0; so < (outs + 3) / 4; ++so)
            for (int tap = 0; tap < kh * kw; ++tap)
                for (int si = 0; si < (ins + 3) / 4; ++si)
                    for (int j = 0; j < 4; ++j)
                        Texel([&](int k) {
                            // For a 3x3 kernel with 16 inputs, output 5, tap 4 and input 2 come
                            // from value (5 * 9 + 4) * 16 + 2 = 786 and go to component 1 of texel
                            // 210. Lanes past the last channel are zero and add nothing to a sum.
                            const int o = 4 * so + k, i = 4 * si + j;
                            if (o >= outs || i >= ins) return 0.0f;
                            return Constant(tensor, (o * kh * kw + tap) * ins + i);
                        });
    }

    // Depthwise weights [1, kh, kw, c]: slice, then tap.
    void Depthwise(int tensor) {
        const TensorDescription& w = description.tensors[tensor];
        const int kh = w.shape[1], kw = w.shape[2], channels = w.shape[3];
        for (int s = 0; s < (channels + 3) / 4; ++s)
            for (int tap = 0; tap < kh * kw; ++tap)
                Texel([&](int k) { return 4 * s + k < channels ? Constant(tensor, tap * channels + 4 * s + k) : 0.0f; });
    }

    int Count() const { return static_cast<int>(texels.size() / 4); }

    std::vector<float> texels;

private:
    const NetworkDescription& description;
};

}  // namespace

PackedConstants PackConstants(const NetworkDescription& description, std::vector<NetworkPass>& passes, int blockSize,
                              int alignment) {
    PackedConstants packed;
    Packer packer(description);
    // Keeps the rounding below from dividing by zero.
    alignment = std::max(alignment, 1);
    for (NetworkPass& pass : passes) {
        // Passes without weights end up with no chunks, and packing the same passes again starts
        // afresh.
        pass.chunks.clear();
        if (pass.weightOperation < 0) continue;
        const OperationDescription& op = description.operations[pass.weightOperation];
        const int outputChannels = ShapeOf(description.tensors[op.output]).channels;
        const int slices = (outputChannels + 3) / 4;
        // Bias and weights of each output slice, packed apart first, then gathered into chunks.
        Packer bias(description), weights(description);
        bias.Bias(op.inputs[2], outputChannels);
        if (pass.kind == PassKind::Depthwise)
            weights.Depthwise(op.inputs[1]);
        else
            weights.Convolution(op.inputs[1]);
        const int perSlice = weights.Count() / slices;
        // The extra texel is the slice's bias. A slice is never split between chunks, so one that
        // is too big ends the packing with `values` left empty.
        if (perSlice + 1 > blockSize) {
            packed.error = "a convolution's constants for four output channels do not fit a uniform block";
            return packed;
        }
        // A 3x3 convolution from 16 to 64 channels has 16 slices of 144 weight texels and one bias
        // texel; a block of 1024 takes 7 of them (1015 texels), so the chunks hold 7, 7 and 2
        // slices.
        const int slicesPerChunk = std::max(1, blockSize / (perSlice + 1));
        for (int first = 0; first < slices; first += slicesPerChunk) {
            NetworkPass::ConstantChunk chunk;
            chunk.firstSlice = first;
            chunk.slices = std::min(slicesPerChunk, slices - first);
            // Rounds up to the alignment: after 1015 texels, an alignment of 16 starts the next
            // chunk at 1024, and the resize fills the gap with zeros.
            chunk.offset = (packer.Count() + alignment - 1) / alignment * alignment;
            packer.texels.resize(static_cast<std::size_t>(chunk.offset) * 4, 0.0f);
            packer.texels.insert(packer.texels.end(), bias.texels.begin() + first * 4,
                                 bias.texels.begin() + (first + chunk.slices) * 4);
            packer.texels.insert(packer.texels.end(), weights.texels.begin() + static_cast<std::size_t>(first) * perSlice * 4,
                                 weights.texels.begin() + static_cast<std::size_t>(first + chunk.slices) * perSlice * 4);
            pass.chunks.push_back(chunk);
        }
    }
    // Room for a whole block after the last chunk's start.
    packer.texels.resize(static_cast<std::size_t>(packer.Count() + blockSize) * 4, 0.0f);
    packed.values = std::move(packer.texels);
    return packed;
}

}  // namespace network
