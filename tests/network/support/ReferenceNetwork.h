// A double-precision reference for the segmentation network, in plain loops on the processor:
// one function per kind of operation, following the conventions written at the top of
// network/model/NetworkDescription.h, and a run of a whole description that keeps every
// activation so that a test can compare any of them with what the GPU computed. Beside it, what
// the tests need to feed it: half-float bits both ways, descriptions crafted in a test, and a
// picture turned into the model's input.
//
// Index
// [SECTION] Half floats
// [SECTION] Tensors
// [SECTION] Operations
// [SECTION] Whole descriptions
// [SECTION] Crafted descriptions
// [SECTION] Pictures
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "network/model/NetworkDescription.h"

namespace vyrtest {

// ---------------------------------------------------------------------------------------------
// [SECTION] Half floats
// ---------------------------------------------------------------------------------------------

// The value of IEEE binary16 bits: normal numbers, subnormals (bits * 2^-24), signed zeros,
// infinities and NaN.
double DecodeHalf(std::uint16_t bits);
// The nearest binary16 to `value`, ties to even; past the largest finite half (65504, or from
// 65520 on, where rounding reaches 2^16) it is an infinity; NaN stays NaN.
std::uint16_t EncodeHalf(double value);

// ---------------------------------------------------------------------------------------------
// [SECTION] Tensors
// ---------------------------------------------------------------------------------------------

// An activation [1, height, width, channels], NHWC, row 0 at the top of the picture. A tensor
// with no values is "not computed" (constants, and tensors no operation writes).
struct RefTensor {
    int height = 0;
    int width = 0;
    int channels = 0;
    std::vector<double> values;

    RefTensor() = default;
    RefTensor(int height, int width, int channels, double fill = 0.0);

    bool Empty() const { return values.empty(); }
    double& At(int y, int x, int c) { return values[Index(y, x, c)]; }
    double At(int y, int x, int c) const { return values[Index(y, x, c)]; }

private:
    std::size_t Index(int y, int x, int c) const {
        return (static_cast<std::size_t>(y) * width + x) * channels + c;
    }
};

// Convolution weights [outputs, kernel height, kernel width, inputs]; a depthwise kernel has
// outputs = 1 and its channels as inputs.
struct RefKernel {
    int outputs = 0;
    int height = 0;
    int width = 0;
    int inputs = 0;
    std::vector<double> values;

    double At(int o, int ky, int kx, int i) const {
        return values[((static_cast<std::size_t>(o) * height + ky) * width + kx) * inputs + i];
    }
};

// The same values rounded to float, as they travel to the GPU; and back.
std::vector<float> ToFloats(const RefTensor& tensor);
RefTensor FromFloats(int height, int width, int channels, const std::vector<float>& values);

// ---------------------------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------------------------

struct ConvGeometry {
    network::Padding padding = network::Padding::Same;
    int strideHeight = 1;
    int strideWidth = 1;
    network::Activation activation = network::Activation::None;
};

// Output size along one axis: SAME gives ceil(in / stride), VALID ceil((in - kernel + 1) / stride).
int ConvOutputSize(int in, int kernel, int stride, network::Padding padding);
// Zeros SAME padding adds before the first input and after the last (max((ceil(in / stride) - 1)
// * stride + kernel - in, 0) in all, the smaller half before); VALID adds none.
int PaddingBefore(int in, int kernel, int stride, network::Padding padding);
int PaddingAfter(int in, int kernel, int stride, network::Padding padding);

double Activate(double value, network::Activation activation);

// `bias` may be empty (no bias).
RefTensor Conv2D(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                 const ConvGeometry& geometry);
RefTensor DepthwiseConv2D(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                          const ConvGeometry& geometry);
// Input (y, x) lands on output (y * stride + ky - crop, x * stride + kx - crop) with weight
// [o, ky, kx, i]; the output is input * stride (SAME) or (input - 1) * stride + kernel (VALID),
// and the crop is what SAME's kernel overhangs past input * stride, the smaller half before.
RefTensor TransposeConv2DBias(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                              const ConvGeometry& geometry);
RefTensor GlobalAveragePool(const RefTensor& input);
// TensorFlow's bilinear resize: the source of output index d is d * scale, or (d + 0.5) * scale
// - 0.5 with half-pixel centres, where scale is in / out, or (in - 1) / (out - 1) when corners
// are aligned; the lower neighbour is max(floor(source), 0), the upper min(ceil(source), in - 1),
// weighted by source - floor(source) (so a source outside the plane reads its edge).
RefTensor ResizeBilinear(const RefTensor& input, int outputHeight, int outputWidth, bool alignCorners,
                         bool halfPixelCenters);
// Elementwise on equal shapes, or either operand [1, 1, 1, C] broadcast over the other's plane.
RefTensor Add(const RefTensor& a, const RefTensor& b, network::Activation activation);
RefTensor Mul(const RefTensor& a, const RefTensor& b, network::Activation activation);
RefTensor Relu(const RefTensor& input);
RefTensor HardSwish(const RefTensor& input);  // x * relu6(x + 3) / 6
RefTensor Logistic(const RefTensor& input);   // 1 / (1 + exp(-x))
// The plane with `top` rows of zeros above it, `bottom` below, `left` columns of zeros before it
// and `right` after: a tensor (height + top + bottom) x (width + left + right).
RefTensor Pad(const RefTensor& input, int top, int bottom, int left, int right);
// The largest value of each channel over each filterHeight x filterWidth window, windows moved
// by the strides; VALID: windows wholly inside the plane, ceil((in - filter + 1) / stride) of
// them; SAME: ceil(in / stride) windows, the plane padded as a SAME convolution pads it, the
// padding taking no part.
RefTensor MaxPool2D(const RefTensor& input, int filterHeight, int filterWidth, const ConvGeometry& geometry);

// ---------------------------------------------------------------------------------------------
// [SECTION] Whole descriptions
// ---------------------------------------------------------------------------------------------

// The kind's name as the description's enumeration spells it ("Conv2D" ...).
const char* KindName(network::OpKind kind);

// A constant of the description decoded from its half bits: as a plane tensor (rank 1 or 4), a
// kernel (rank 4) or a plain list.
RefKernel ConstantKernel(const network::NetworkDescription& description, int tensorIndex);
std::vector<double> ConstantValues(const network::NetworkDescription& description, int tensorIndex);

// Runs every operation in order from `input` (shaped as the description's input) and answers
// every tensor by index: the activations computed, empty tensors for constants. Throws
// std::invalid_argument naming the operation when a shape, an operand or a constant does not fit.
std::vector<RefTensor> RunReferenceNetwork(const network::NetworkDescription& description, const RefTensor& input);

// ---------------------------------------------------------------------------------------------
// [SECTION] Crafted descriptions
// ---------------------------------------------------------------------------------------------

// Builds a small description in a test: activations, operations and constants, the constants
// random from a fixed seed and stored as half bits (what the GPU and the reference both read).
// The first activation made is the input; the last operation's output is the output. Every
// operation helper answers the index of the activation it writes, with its shape worked out.
class CraftedNetwork {
public:
    explicit CraftedNetwork(std::uint32_t seed = 1);

    int Input(int height, int width, int channels);

    // Weights uniform in +-gain / sqrt(fan-in), biases in +-0.5 * gain.
    int Conv(int input, int outputs, int kernel, int stride, network::Padding padding,
             network::Activation activation = network::Activation::None, double gain = 1.0);
    // A convolution with its own stride down and across (gain 1, no activation).
    int ConvStrides(int input, int outputs, int kernel, int strideHeight, int strideWidth, network::Padding padding);
    int Depthwise(int input, int kernel, int stride, network::Padding padding,
                  network::Activation activation = network::Activation::None, double gain = 1.0);
    int TransposeConv(int input, int outputs);  // 2x2 kernel, stride 2, SAME
    int Pool(int input);
    int Resize(int input, int height, int width, bool alignCorners, bool halfPixelCenters);
    int Add(int a, int b, network::Activation activation = network::Activation::None);
    int Mul(int a, int b, network::Activation activation = network::Activation::None);
    int Relu(int input);
    int HardSwish(int input);
    int Logistic(int input);
    int Pad(int input, int top, int bottom, int left, int right);
    int MaxPool(int input, int filter, int stride, network::Padding padding);
    // Makes `tensor` one more output of the description (the last operation's output is the
    // first one unless outputs are named).
    void MarkOutput(int tensor) { outputs.push_back(tensor); }

    // Low-level pieces, for descriptions a helper would not make.
    int NewActivation(int height, int width, int channels);
    int NewConstant(const std::vector<int>& shape, const std::vector<double>& values);
    int NewRandomConstant(const std::vector<int>& shape, double range);
    void AddOperation(const network::OperationDescription& operation);
    // For descriptions broken on purpose.
    network::TensorDescription& TensorAt(int index) { return tensors[index]; }

    network::PlaneShape Shape(int tensor) const { return network::ShapeOf(tensors[tensor]); }
    // Valid until the network changes.
    const network::NetworkDescription& Description();

    // Input values uniform in +-range, rounded to float, for the description's input.
    RefTensor RandomInput(double range);

private:
    int Combine(network::OpKind kind, int a, int b, network::Activation activation);
    std::mt19937 random;
    std::vector<network::TensorDescription> tensors;
    std::vector<network::OperationDescription> operations;
    std::vector<std::uint16_t> halves;
    std::vector<int> outputs;
    int input = -1;
    network::NetworkDescription description{};
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures
// ---------------------------------------------------------------------------------------------

// The picture at `path` as a model input [1, height, width, 3]: RGB in [0, 1] (8-bit values /
// 255, rounded to float as the GPU receives them), resized with cv::resize INTER_AREA to exactly
// width x height, row 0 the top of the picture. Empty, with the reason in `error`, when the file
// is missing or unreadable.
RefTensor LoadModelInput(const std::string& path, int height, int width, std::string& error);

// A square of the picture as a model input [1, size, size, 3], RGB in [0, 1] rounded to float:
// the square's left and top edges and side in the picture's pixels (it may reach past the
// picture, whose edge pixels are then repeated), sampled bilinearly at the centres of the
// input's pixels (input pixel (x, y) reads the picture at left + (x + 0.5) * side / size,
// top + (y + 0.5) * side / size, in pixel units whose centres are at +0.5). Empty, with the
// reason in `error`, when the file is missing or unreadable.
RefTensor LoadSquareCrop(const std::string& path, double left, double top, double side, int size, std::string& error);

}  // namespace vyrtest
