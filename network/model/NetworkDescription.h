// A network as the build's model generator writes it into the module: its tensors (activations
// and constants), its operations in the order they run, its outputs, and its constants as
// half-float bits. Nothing is read from a file at run time.
//
// Conventions every reader of a description follows (they are those of the model format):
// - Activations are NHWC with N = 1; rows run from the top of the picture down.
// - Convolution weights are [out, kernel height, kernel width, in]; depthwise weights
//   [1, kernel height, kernel width, channels]; the transposed convolution's weights
//   [out, kernel height, kernel width, in].
// - SAME padding pads max((ceil(in / stride) - 1) * stride + kernel - in, 0) in all, the smaller
//   half before; VALID pads nothing.
// - A global average pool averages each channel over the whole plane (AVERAGE_POOL_2D whose
//   filter covers the plane, or MEAN over height and width).
// - The transposed convolution places input (y, x) at output (y * stride + ky, x * stride + kx)
//   with weight [o, ky, kx, i] and adds the bias; its SAME padding crops what the kernel
//   overhangs past input * stride (nothing for a 2x2 kernel of stride 2).
// - Pad adds `pads` zeros before and after the plane: rows on top and at the bottom, columns on
//   the left and on the right (the model's PAD, which the model puts in front of VALID
//   convolutions of stride 2: unlike SAME, whose odd zero goes after, it pads both sides alike).
// - A max pool takes the largest value of each channel over a filterHeight x filterWidth window
//   moved by its strides (VALID: windows inside the plane only).
// - A rank-2 output [1, C] (the model's RESHAPE of a [1, 1, 1, C] result) is described as the
//   [1, 1, 1, C] tensor itself: the values are in the same order.
#pragma once

#include <cstdint>

namespace network {

enum class OpKind : int {
    Conv2D,
    DepthwiseConv2D,
    TransposeConv2DBias,
    GlobalAveragePool,
    ResizeBilinear,
    Add,
    Mul,
    Relu,
    HardSwish,
    Logistic,
    Pad,
    MaxPool2D,
};

enum class Padding : int { Same, Valid };
enum class Activation : int { None, Relu, Relu6 };

struct TensorDescription {
    int rank;
    int shape[4];
    // Offset of the constant's first value in the network's half-float array, or -1 for an
    // activation (computed while the network runs).
    int halfOffset;
    int elementCount;
};

struct OperationDescription {
    OpKind kind;
    // Tensor indices: the input; then the weights (convolutions) or the second operand (Add,
    // Mul); then the bias (convolutions). -1 where unused.
    int inputs[3];
    int output;
    Padding padding;
    int strideWidth;
    int strideHeight;
    Activation activation;  // fused into the operation's result
    bool alignCorners;      // ResizeBilinear
    bool halfPixelCenters;  // ResizeBilinear
    int pads[4];            // Pad: top, bottom, left, right
    int filterHeight;       // MaxPool2D
    int filterWidth;
};

struct NetworkDescription {
    const char* name;
    const TensorDescription* tensors;
    int tensorCount;
    const OperationDescription* operations;
    int operationCount;
    const std::uint16_t* halfValues;
    int halfValueCount;
    int input;   // [1, height, width, 3], RGB in [0, 1]
    int output;  // the first of the outputs (a segmentation network's only one: [1, height, width, 1],
                 // the probability of a person)
    const int* outputs;  // every output the module asked for, in the order asked
    int outputCount;

    const TensorDescription& Tensor(int index) const { return tensors[index]; }
};

// The square segmentation model (256 x 256 input) and the landscape one (144 x 256 input).
const NetworkDescription& GeneralSegmentationNetwork();
const NetworkDescription& LandscapeSegmentationNetwork();
// The pose landmark model (the lite one, 256 x 256 input) with the outputs a tracker reads: its
// landmarks [1, 1, 1, 195] (39 points of x, y in input pixels, z, visibility logit, presence
// logit) and its pose flag [1, 1, 1, 1] (a probability).
const NetworkDescription& PoseLandmarkNetwork();
constexpr int kPoseLandmarks = 39;
constexpr int kPoseLandmarkValues = 5;

// Height, width and channels of an NHWC activation (rank 4, or rank 1 as [1, 1, 1, c]).
struct PlaneShape {
    int height = 1;
    int width = 1;
    int channels = 1;
};
inline PlaneShape ShapeOf(const TensorDescription& tensor) {
    if (tensor.rank == 4) return {tensor.shape[1], tensor.shape[2], tensor.shape[3]};
    if (tensor.rank == 1) return {1, 1, tensor.shape[0]};
    return {};
}

}  // namespace network
