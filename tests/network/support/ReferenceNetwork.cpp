/*
 * Computes neural networks on the CPU in double precision, one plain loop per operation, and
 * builds networks with random weights to compute. RunReferenceNetwork walks a NetworkDescription's
 * operations in their stored order, decodes half-float weights through ConstantKernel and
 * ConstantValues, calls the matching operation function and keeps each result in a vector indexed
 * by tensor. CraftedNetwork makes such descriptions: its builder methods append tensors, constants
 * and operations and return tensor indices that later calls take as operands, and Description
 * points into that storage. Constants and random inputs are drawn from one generator, so the order
 * of calls decides the values. The picture loaders turn image files into RGB tensors scaled to
 * 0..1 and report failure through an error string.
 */
#include "ReferenceNetwork.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace vyrtest {

using network::Activation;
using network::OpKind;
using network::Padding;

// ---------------------------------------------------------------------------------------------
// [SECTION] Half floats
// ---------------------------------------------------------------------------------------------

double DecodeHalf(std::uint16_t bits) {
    // A half has 1 sign bit, 5 exponent bits with a bias of 15 and 10 mantissa bits. Every half is
    // exactly representable as a double, so decoding never rounds.
    const double sign = (bits & 0x8000) ? -1.0 : 1.0;
    const int exponent = (bits >> 10) & 0x1f;
    const int mantissa = bits & 0x3ff;
    // Exponent field 0 has no implicit leading 1: the mantissa counts steps of 2^-24. Multiplying
    // by the sign keeps negative zero, so 0x8000 decodes to -0.0.
    if (exponent == 0) return sign * std::ldexp(mantissa, -24);  // zero and subnormals
    // The all-ones exponent is kept for infinity, with a zero mantissa, and NaN, with any other. A
    // NaN's sign and payload are not carried over.
    if (exponent == 31) return mantissa ? std::numeric_limits<double>::quiet_NaN()
                                        : sign * std::numeric_limits<double>::infinity();
    // The implicit leading 1 is the 1024, and 25 is the bias of 15 plus the 10 mantissa bits. For
    // 0x3c00 the exponent is 15 and the mantissa 0, which gives 1024 * 2^-10 = 1.
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

// Rounds to the nearest half, ties to even, which relies on the default floating-point rounding
// mode because nearbyint follows the current one. For 1.0 the exponent comes out as 0 and the
// mantissa as 1024, so the bits are 15 << 10 = 0x3c00.
std::uint16_t EncodeHalf(double value) {
    // signbit rather than a comparison with zero, because -0.0 < 0 is false and the sign of a
    // negative zero would be lost.
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    // NaN has to leave first: it fails every comparison below and would reach the arithmetic for
    // normal numbers. Any NaN becomes the same quiet pattern, apart from its sign.
    if (std::isnan(value)) return sign | 0x7e00;
    const double magnitude = std::fabs(value);
    // 65520 lies halfway between the largest half (65504) and 2^16, and ties go to the even
    // pattern, which is the infinity.
    if (magnitude >= 65520.0) return sign | 0x7c00;
    // Below 2^-14 the exponent field would fall under 1, so these values take the subnormal
    // encoding. Magnitudes up to and including 2^-25 round to a signed zero.
    if (magnitude < std::ldexp(1.0, -14)) {
        // Subnormal: a count of 2^-24 steps; rounding up to 1024 gives the smallest normal's
        // bits, which is right.
        return sign | static_cast<std::uint16_t>(std::nearbyint(std::ldexp(magnitude, 24)));
    }
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
    exponent -= 1;                     // magnitude = (1.xxx) * 2^exponent
    // Scaling by a power of two is exact, so the only rounding is nearbyint's, ties to even.
    double mantissa = std::nearbyint(std::ldexp(magnitude, 10 - exponent));
    // Rounding can carry into the next power of two: 1.9999 scales to 2047.9 and rounds to 2048,
    // so it becomes 1024 with the exponent one higher, which encodes 2.0. The carry cannot reach
    // the infinity's exponent, since everything from 65520 up has already returned.
    if (mantissa >= 2048.0) {
        mantissa = 1024.0;
        exponent += 1;
    }
    // Subtracting 1024 drops the implicit leading 1, which the format does not store. The exponent
    // lies between -14 and 15 here, so the biased field stays within 1 to 30.
    return sign | static_cast<std::uint16_t>(((exponent + 15) << 10) | (static_cast<int>(mantissa) - 1024));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tensors
// ---------------------------------------------------------------------------------------------

RefTensor::RefTensor(int height, int width, int channels, double fill)
    : height(height), width(width), channels(channels),
      values(static_cast<std::size_t>(height) * width * channels, fill) {}

// Narrows each value to float and keeps the flat order, so rounding to single precision happens
// here and not inside the operations.
std::vector<float> ToFloats(const RefTensor& tensor) {
    return std::vector<float>(tensor.values.begin(), tensor.values.end());
}

// Inverse of ToFloats: the values must be in the tensor's own flat order. A count other than
// height * width * channels throws before anything is copied.
RefTensor FromFloats(int height, int width, int channels, const std::vector<float>& values) {
    RefTensor tensor(height, width, channels);
    if (values.size() != tensor.values.size()) throw std::invalid_argument("FromFloats: value count does not match");
    std::copy(values.begin(), values.end(), tensor.values.begin());
    return tensor;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------------------------

namespace {

// Total zero padding along one axis that makes the output ceil(in / stride) long. For in 6, kernel
// 3, stride 2 the output is 3 and the padding 2 * 2 + 3 - 6 = 1. When the stride exceeds the
// kernel the formula can go negative (in 4, kernel 1, stride 2 gives -1), hence the clamp to 0.
int SameTotalPadding(int in, int kernel, int stride) {
    const int out = (in + stride - 1) / stride;
    return std::max((out - 1) * stride + kernel - in, 0);
}

// Works in place on a finished tensor, for results whose values are only complete once the whole
// tensor has been computed.
void ApplyActivation(RefTensor& tensor, Activation activation) {
    for (double& value : tensor.values) value = Activate(value, activation);
}

// Bilinear sampling positions along one axis, TensorFlow's way.
struct Lerp {
    // Both indices are positions in the input axis. They coincide where the sample falls on a
    // whole position or past an edge, and the weight then makes no difference.
    int lower;
    int upper;
    double weight;  // of the upper neighbour
};

// Maps each output position to two input neighbours and a weight. For in 2, out 4 with half-pixel
// centres the scale is 0.5: position 1 maps to 1.5 * 0.5 - 0.5 = 0.25, so it mixes inputs 0 and 1
// with weight 0.25 on the latter.
std::vector<Lerp> ResizeAxis(int in, int out, bool alignCorners, bool halfPixelCenters) {
    // Aligned corners map the last output onto the last input, which divides by out - 1. An output
    // of one position would divide by zero, so it uses the plain ratio.
    const double scale = (alignCorners && out > 1) ? static_cast<double>(in - 1) / (out - 1)
                                                   : static_cast<double>(in) / out;
    std::vector<Lerp> axis(static_cast<std::size_t>(out));
    for (int d = 0; d < out; ++d) {
        const double source = halfPixelCenters ? (d + 0.5) * scale - 0.5 : d * scale;
        const double floorSource = std::floor(source);
        // Half-pixel centres can place the first samples before the input: in 2, out 4, position 0
        // maps to -0.25, whose floor is -1. Clamping makes both neighbours 0, which repeats the
        // edge value.
        axis[d].lower = std::max(static_cast<int>(floorSource), 0);
        // The ceiling, not lower + 1, so a whole position uses the same element twice. The clamp
        // covers samples beyond the last element, such as 1.25 on an axis of length 2.
        axis[d].upper = std::min(static_cast<int>(std::ceil(source)), in - 1);
        // Taken from the unclamped floor, so it stays within 0 to 1 even where lower was clamped.
        axis[d].weight = source - floorSource;
    }
    return axis;
}

// Shared loop of Add and Mul. Operands must have equal channel counts and either equal planes or
// one operand of 1x1, whose channel vector is then applied at every position. `what` only names
// the operation in the exception's message.
template <typename Combine>
RefTensor Elementwise(const RefTensor& a, const RefTensor& b, Activation activation, const char* what,
                      Combine combine) {
    const bool aIsVector = a.height == 1 && a.width == 1;
    const bool bIsVector = b.height == 1 && b.width == 1;
    const bool sameShape = a.height == b.height && a.width == b.width;
    if (a.channels != b.channels || !(sameShape || aIsVector || bIsVector)) {
        std::ostringstream message;
        message << what << ": operands " << a.height << "x" << a.width << "x" << a.channels << " and " << b.height
                << "x" << b.width << "x" << b.channels << " neither match nor broadcast";
        throw std::invalid_argument(message.str());
    }
    // The result takes the shape of the operand that is not broadcast. With equal shapes,
    // including two 1x1 operands, either would do and a is taken.
    const RefTensor& plane = (sameShape || bIsVector) ? a : b;
    RefTensor out(plane.height, plane.width, plane.channels);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < out.channels; ++c) {
                // The first operand always goes to combine's left argument, whichever one is
                // broadcast, so a combine that is not commutative would work too.
                const double left = aIsVector ? a.At(0, 0, c) : a.At(y, x, c);
                const double right = bIsVector ? b.At(0, 0, c) : b.At(y, x, c);
                out.At(y, x, c) = Activate(combine(left, right), activation);
            }
    return out;
}

// Applies a function of one value to every element. Starting from a copy of the input carries the
// shape over and leaves the input unchanged.
template <typename Function>
RefTensor Map(const RefTensor& input, Function function) {
    RefTensor out = input;
    for (double& value : out.values) value = function(value);
    return out;
}

}  // namespace

// Length of the output along one axis; stride must be at least 1. For in 7, kernel 3, stride 2
// both paddings differ: Same gives (7 + 1) / 2 = 4, Valid gives 4 / 2 + 1 = 3.
int ConvOutputSize(int in, int kernel, int stride, Padding padding) {
    if (padding == Padding::Same) return (in + stride - 1) / stride;
    // A kernel longer than the input fits nowhere. Without the test, in 2, kernel 3, stride 2
    // would give 1, because integer division truncates -1 / 2 to 0.
    return in >= kernel ? (in - kernel) / stride + 1 : 0;
}

// The smaller half of an odd total goes before the input and the extra cell after it, so in 6,
// kernel 3, stride 2 pads 0 before and 1 after. Centring it otherwise would shift every window by
// one cell.
int PaddingBefore(int in, int kernel, int stride, Padding padding) {
    return padding == Padding::Same ? SameTotalPadding(in, kernel, stride) / 2 : 0;
}

// What PaddingBefore leaves of the total, so the two always add up to SameTotalPadding.
int PaddingAfter(int in, int kernel, int stride, Padding padding) {
    return padding == Padding::Same ? SameTotalPadding(in, kernel, stride) - PaddingBefore(in, kernel, stride, padding)
                                    : 0;
}

// A NaN passes through all three cases, because std::max and std::min return their first argument
// when the comparison is false.
double Activate(double value, Activation activation) {
    switch (activation) {
        case Activation::None: return value;
        case Activation::Relu: return std::max(value, 0.0);
        case Activation::Relu6: return std::min(std::max(value, 0.0), 6.0);
    }
    // Reached only by a value outside the enumerators, which is treated like None.
    return value;
}

// Computes each output value by gathering its window: bias plus the products over the kernel's
// rows, columns and the input's channels, then the activation. An empty bias counts as zero;
// otherwise it must hold one value per output channel. No flip is applied to the kernel, so this
// is cross-correlation, as is usual for network layers.
RefTensor Conv2D(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                 const ConvGeometry& geometry) {
    if (weights.inputs != input.channels) throw std::invalid_argument("Conv2D: weights' inputs differ from channels");
    const int top = PaddingBefore(input.height, weights.height, geometry.strideHeight, geometry.padding);
    const int left = PaddingBefore(input.width, weights.width, geometry.strideWidth, geometry.padding);
    RefTensor out(ConvOutputSize(input.height, weights.height, geometry.strideHeight, geometry.padding),
                  ConvOutputSize(input.width, weights.width, geometry.strideWidth, geometry.padding), weights.outputs);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            for (int o = 0; o < out.channels; ++o) {
                double sum = bias.empty() ? 0.0 : bias[o];
                for (int ky = 0; ky < weights.height; ++ky) {
                    // Input row under kernel row ky; subtracting top lets the first window start
                    // in the padding. With height 6, kernel 3, stride 2 and Same, top is 0 and
                    // output row 2 covers rows 4, 5 and 6, of which 6 is padding and is skipped.
                    const int iy = oy * geometry.strideHeight + ky - top;
                    if (iy < 0 || iy >= input.height) continue;  // zero padding
                    for (int kx = 0; kx < weights.width; ++kx) {
                        const int ix = ox * geometry.strideWidth + kx - left;
                        if (ix < 0 || ix >= input.width) continue;
                        for (int i = 0; i < input.channels; ++i) sum += input.At(iy, ix, i) * weights.At(o, ky, kx, i);
                    }
                }
                out.At(oy, ox, o) = Activate(sum, geometry.activation);
            }
    return out;
}

// Like Conv2D, but each output channel reads only the input channel of the same index, so there is
// no inner sum over channels. The kernel keeps its channels in the last dimension and has a first
// dimension of 1.
RefTensor DepthwiseConv2D(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                          const ConvGeometry& geometry) {
    if (weights.outputs != 1 || weights.inputs != input.channels)
        throw std::invalid_argument("DepthwiseConv2D: weights are not [1, kh, kw, channels]");
    const int top = PaddingBefore(input.height, weights.height, geometry.strideHeight, geometry.padding);
    const int left = PaddingBefore(input.width, weights.width, geometry.strideWidth, geometry.padding);
    RefTensor out(ConvOutputSize(input.height, weights.height, geometry.strideHeight, geometry.padding),
                  ConvOutputSize(input.width, weights.width, geometry.strideWidth, geometry.padding), input.channels);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            for (int c = 0; c < out.channels; ++c) {
                double sum = bias.empty() ? 0.0 : bias[c];
                for (int ky = 0; ky < weights.height; ++ky) {
                    const int iy = oy * geometry.strideHeight + ky - top;
                    if (iy < 0 || iy >= input.height) continue;
                    for (int kx = 0; kx < weights.width; ++kx) {
                        const int ix = ox * geometry.strideWidth + kx - left;
                        if (ix < 0 || ix >= input.width) continue;
                        sum += input.At(iy, ix, c) * weights.At(0, ky, kx, c);
                    }
                }
                out.At(oy, ox, c) = Activate(sum, geometry.activation);
            }
    return out;
}

// Scatters instead of gathering: every input value adds its multiple of the kernel to a window of
// the output, and windows overlap when the kernel is larger than the stride. The bias follows the
// same rule as in Conv2D.
RefTensor TransposeConv2DBias(const RefTensor& input, const RefKernel& weights, const std::vector<double>& bias,
                              const ConvGeometry& geometry) {
    if (weights.inputs != input.channels)
        throw std::invalid_argument("TransposeConv2DBias: weights' inputs differ from channels");
    // Same makes the output exactly stride times the input; Valid keeps the full extent of all
    // windows. For input 2, kernel 3, stride 2 that is 4 against 5.
    const bool same = geometry.padding == Padding::Same;
    const int outHeight = same ? input.height * geometry.strideHeight
                               : (input.height - 1) * geometry.strideHeight + weights.height;
    const int outWidth = same ? input.width * geometry.strideWidth
                              : (input.width - 1) * geometry.strideWidth + weights.width;
    // Same crops the extent that exceeds the output, the smaller half at the top. With input 2,
    // kernel 3, stride 2 the excess is 5 - 4 = 1, so top is 0 and the last row is dropped. For
    // Valid the excess is 0.
    const int top = std::max((input.height - 1) * geometry.strideHeight + weights.height - outHeight, 0) / 2;
    const int left = std::max((input.width - 1) * geometry.strideWidth + weights.width - outWidth, 0) / 2;
    RefTensor out(outHeight, outWidth, weights.outputs);
    // The bias goes in first and once per output cell. Adding it in the scatter loop would count
    // it once for every overlapping contribution, and cells that no window reaches still need it.
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            for (int o = 0; o < out.channels; ++o) out.At(oy, ox, o) = bias.empty() ? 0.0 : bias[o];
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int ky = 0; ky < weights.height; ++ky) {
                const int oy = y * geometry.strideHeight + ky - top;
                if (oy < 0 || oy >= out.height) continue;  // cropped
                for (int kx = 0; kx < weights.width; ++kx) {
                    const int ox = x * geometry.strideWidth + kx - left;
                    if (ox < 0 || ox >= out.width) continue;
                    for (int o = 0; o < out.channels; ++o)
                        for (int i = 0; i < input.channels; ++i)
                            out.At(oy, ox, o) += input.At(y, x, i) * weights.At(o, ky, kx, i);
                }
            }
    // Only now are the sums complete. Clamping inside the loop would cut off partial sums that
    // later contributions could still change.
    ApplyActivation(out, geometry.activation);
    return out;
}

// Copies the input at offset (top, left) into a larger tensor; the border keeps the fill value
// that RefTensor's constructor uses by default. Negative sides, which would mean cropping, are
// refused.
RefTensor Pad(const RefTensor& input, int top, int bottom, int left, int right) {
    if (top < 0 || bottom < 0 || left < 0 || right < 0) throw std::invalid_argument("Pad: a negative side");
    RefTensor out(input.height + top + bottom, input.width + left + right, input.channels);
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int c = 0; c < input.channels; ++c) out.At(y + top, x + left, c) = input.At(y, x, c);
    return out;
}

// Uses the same output size and window positions as the convolutions, but each channel is reduced
// on its own and there are no weights.
RefTensor MaxPool2D(const RefTensor& input, int filterHeight, int filterWidth, const ConvGeometry& geometry) {
    const int top = PaddingBefore(input.height, filterHeight, geometry.strideHeight, geometry.padding);
    const int left = PaddingBefore(input.width, filterWidth, geometry.strideWidth, geometry.padding);
    RefTensor out(ConvOutputSize(input.height, filterHeight, geometry.strideHeight, geometry.padding),
                  ConvOutputSize(input.width, filterWidth, geometry.strideWidth, geometry.padding), input.channels);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            for (int c = 0; c < out.channels; ++c) {
                // Starts below every finite value so that a window of negative numbers yields its
                // true maximum; starting at 0 would hide it.
                double best = -std::numeric_limits<double>::infinity();
                for (int ky = 0; ky < filterHeight; ++ky)
                    for (int kx = 0; kx < filterWidth; ++kx) {
                        const int iy = oy * geometry.strideHeight + ky - top;
                        const int ix = ox * geometry.strideWidth + kx - left;
                        // Padding cells are left out rather than read as zero: a border window
                        // holding -3 and -1 gives -1, not 0.
                        if (iy < 0 || ix < 0 || iy >= input.height || ix >= input.width) continue;
                        best = std::max(best, input.At(iy, ix, c));
                    }
                out.At(oy, ox, c) = Activate(best, geometry.activation);
            }
    return out;
}

// Reduces each channel to its mean, giving a 1x1 tensor that Elementwise can broadcast over a
// plane.
RefTensor GlobalAveragePool(const RefTensor& input) {
    RefTensor out(1, 1, input.channels);
    for (int c = 0; c < input.channels; ++c) {
        double sum = 0.0;
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x) sum += input.At(y, x, c);
        // The cast comes before the product, so a large plane cannot overflow int. An empty plane
        // would give 0 / 0, a NaN.
        out.At(0, 0, c) = sum / (static_cast<double>(input.height) * input.width);
    }
    return out;
}

// Sampling positions depend only on the row or only on the column, so both axes are worked out
// once up front. Each output value then blends along the columns in two rows and blends those two
// results.
RefTensor ResizeBilinear(const RefTensor& input, int outputHeight, int outputWidth, bool alignCorners,
                         bool halfPixelCenters) {
    const std::vector<Lerp> rows = ResizeAxis(input.height, outputHeight, alignCorners, halfPixelCenters);
    const std::vector<Lerp> columns = ResizeAxis(input.width, outputWidth, alignCorners, halfPixelCenters);
    RefTensor out(outputHeight, outputWidth, input.channels);
    for (int y = 0; y < outputHeight; ++y)
        for (int x = 0; x < outputWidth; ++x)
            for (int c = 0; c < input.channels; ++c) {
                const Lerp& r = rows[y];
                const Lerp& k = columns[x];
                const double top = input.At(r.lower, k.lower, c) * (1.0 - k.weight) + input.At(r.lower, k.upper, c) * k.weight;
                const double bottom =
                    input.At(r.upper, k.lower, c) * (1.0 - k.weight) + input.At(r.upper, k.upper, c) * k.weight;
                out.At(y, x, c) = top * (1.0 - r.weight) + bottom * r.weight;
            }
    return out;
}

RefTensor Add(const RefTensor& a, const RefTensor& b, Activation activation) {
    return Elementwise(a, b, activation, "Add", [](double l, double r) { return l + r; });
}

RefTensor Mul(const RefTensor& a, const RefTensor& b, Activation activation) {
    return Elementwise(a, b, activation, "Mul", [](double l, double r) { return l * r; });
}

RefTensor Relu(const RefTensor& input) {
    return Map(input, [](double x) { return std::max(x, 0.0); });
}

RefTensor HardSwish(const RefTensor& input) {
    return Map(input, [](double x) { return x * std::min(std::max(x + 3.0, 0.0), 6.0) / 6.0; });
}

RefTensor Logistic(const RefTensor& input) {
    // For very negative x the exponential overflows to infinity and the quotient becomes 0, the
    // correct limit, so no special case is needed.
    return Map(input, [](double x) { return 1.0 / (1.0 + std::exp(-x)); });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Whole descriptions
// ---------------------------------------------------------------------------------------------

const char* KindName(OpKind kind) {
    switch (kind) {
        case OpKind::Conv2D: return "Conv2D";
        case OpKind::DepthwiseConv2D: return "DepthwiseConv2D";
        case OpKind::TransposeConv2DBias: return "TransposeConv2DBias";
        case OpKind::GlobalAveragePool: return "GlobalAveragePool";
        case OpKind::ResizeBilinear: return "ResizeBilinear";
        case OpKind::Add: return "Add";
        case OpKind::Mul: return "Mul";
        case OpKind::Relu: return "Relu";
        case OpKind::HardSwish: return "HardSwish";
        case OpKind::Logistic: return "Logistic";
        case OpKind::Pad: return "Pad";
        case OpKind::MaxPool2D: return "MaxPool2D";
    }
    // Covers a value outside the enumerators, so that Refuse can still word its message for a
    // damaged description.
    return "unknown";
}

namespace {

// Turns a failure into an exception that names the operation's index and kind. The noreturn
// attribute matters to the lambdas in RunReferenceNetwork, whose catch blocks end in this call
// without returning a value.
[[noreturn]] void Refuse(int operation, OpKind kind, const std::string& what) {
    std::ostringstream message;
    message << "operation " << operation << " (" << KindName(kind) << "): " << what;
    throw std::invalid_argument(message.str());
}

// Checks that a tensor index is in range and that its values lie within the half-float pool. The
// index has to be tested first, because the second test reads the tensor. Activations made by
// CraftedNetwork carry a halfOffset of -1 and are refused here.
void CheckConstant(const network::NetworkDescription& description, int tensorIndex) {
    if (tensorIndex < 0 || tensorIndex >= description.tensorCount)
        throw std::invalid_argument("constant index " + std::to_string(tensorIndex) + " is not a tensor");
    const network::TensorDescription& tensor = description.Tensor(tensorIndex);
    if (tensor.halfOffset < 0 || tensor.halfOffset + tensor.elementCount > description.halfValueCount)
        throw std::invalid_argument("tensor " + std::to_string(tensorIndex) + " holds no constant");
}

}  // namespace

// Reads a rank 4 constant as a kernel with dimensions in the order outputs, height, width, inputs.
// The values keep their flat order from the pool, so the shape and the data must agree on that
// layout.
RefKernel ConstantKernel(const network::NetworkDescription& description, int tensorIndex) {
    CheckConstant(description, tensorIndex);
    const network::TensorDescription& tensor = description.Tensor(tensorIndex);
    if (tensor.rank != 4) throw std::invalid_argument("kernel " + std::to_string(tensorIndex) + " is not rank 4");
    RefKernel kernel;
    kernel.outputs = tensor.shape[0];
    kernel.height = tensor.shape[1];
    kernel.width = tensor.shape[2];
    kernel.inputs = tensor.shape[3];
    kernel.values = ConstantValues(description, tensorIndex);
    return kernel;
}

// Decodes the constant's run of elementCount halves, starting at halfOffset, in stored order. The
// shape is ignored, which lets biases and kernels share it.
std::vector<double> ConstantValues(const network::NetworkDescription& description, int tensorIndex) {
    CheckConstant(description, tensorIndex);
    const network::TensorDescription& tensor = description.Tensor(tensorIndex);
    std::vector<double> values(static_cast<std::size_t>(tensor.elementCount));
    for (int i = 0; i < tensor.elementCount; ++i) values[i] = DecodeHalf(description.halfValues[tensor.halfOffset + i]);
    return values;
}

// Returns one slot per tensor, so intermediate activations can be inspected as well as the
// outputs. Slots of constants and of tensors that no operation writes stay empty. Operations must
// be stored so that each comes after those it reads from; nothing is reordered. Malformed input
// throws std::invalid_argument.
std::vector<RefTensor> RunReferenceNetwork(const network::NetworkDescription& description, const RefTensor& input) {
    std::vector<RefTensor> tensors(static_cast<std::size_t>(description.tensorCount));
    const network::PlaneShape inputShape = network::ShapeOf(description.Tensor(description.input));
    if (input.height != inputShape.height || input.width != inputShape.width || input.channels != inputShape.channels)
        throw std::invalid_argument("input does not have the description's input shape");
    tensors[description.input] = input;

    for (int index = 0; index < description.operationCount; ++index) {
        const network::OperationDescription& op = description.operations[index];
        // Fetches a computed operand. An index outside the tensors means the operand is absent; an
        // empty slot means the operations are out of order or that a constant was given where an
        // activation is needed. The returned reference stays valid because the vector is never
        // resized.
        const auto activation = [&](int slot) -> const RefTensor& {
            const int tensor = op.inputs[slot];
            if (tensor < 0 || tensor >= description.tensorCount) Refuse(index, op.kind, "operand missing");
            if (tensors[tensor].Empty())
                Refuse(index, op.kind, "reads tensor " + std::to_string(tensor) + " before anything writes it");
            return tensors[tensor];
        };
        // Kernels are always the second operand. The error is caught and thrown again through
        // Refuse, so the message says which operation asked for the constant.
        const auto kernel = [&]() {
            try {
                return ConstantKernel(description, op.inputs[1]);
            } catch (const std::invalid_argument& error) {
                Refuse(index, op.kind, error.what());
            }
        };
        const auto bias = [&]() {
            // A negative index means the operation has no bias, which the convolutions take as an
            // empty vector. Any other bad index is an error.
            if (op.inputs[2] < 0) return std::vector<double>();
            try {
                return ConstantValues(description, op.inputs[2]);
            } catch (const std::invalid_argument& error) {
                Refuse(index, op.kind, error.what());
            }
        };
        const ConvGeometry geometry{op.padding, op.strideHeight, op.strideWidth, op.activation};
        // Tested for every kind, even those that ignore strides, and before any size is computed,
        // since ConvOutputSize divides by the stride. Operation fills in 1 for this reason among
        // its defaults.
        if (op.strideHeight < 1 || op.strideWidth < 1) Refuse(index, op.kind, "stride below 1");
        if (op.output < 0 || op.output >= description.tensorCount) Refuse(index, op.kind, "output missing");
        // The declared output shape serves twice: it supplies the target size of a resize and is
        // compared with the computed shape below.
        const network::PlaneShape outputShape = network::ShapeOf(description.Tensor(op.output));

        RefTensor result;
        switch (op.kind) {
            case OpKind::Conv2D: result = Conv2D(activation(0), kernel(), bias(), geometry); break;
            case OpKind::DepthwiseConv2D: result = DepthwiseConv2D(activation(0), kernel(), bias(), geometry); break;
            case OpKind::TransposeConv2DBias:
                result = TransposeConv2DBias(activation(0), kernel(), bias(), geometry);
                break;
            case OpKind::GlobalAveragePool: result = GlobalAveragePool(activation(0)); break;
            case OpKind::ResizeBilinear:
                result = ResizeBilinear(activation(0), outputShape.height, outputShape.width, op.alignCorners,
                                        op.halfPixelCenters);
                break;
            case OpKind::Add: result = Add(activation(0), activation(1), op.activation); break;
            case OpKind::Mul: result = Mul(activation(0), activation(1), op.activation); break;
            case OpKind::Relu: result = Relu(activation(0)); break;
            case OpKind::HardSwish: result = HardSwish(activation(0)); break;
            case OpKind::Logistic: result = Logistic(activation(0)); break;
            case OpKind::Pad: result = Pad(activation(0), op.pads[0], op.pads[1], op.pads[2], op.pads[3]); break;
            case OpKind::MaxPool2D:
                // The activation is withheld here and applied by the common step after the switch.
                result = MaxPool2D(activation(0), op.filterHeight, op.filterWidth,
                                   {op.padding, op.strideHeight, op.strideWidth, Activation::None});
                break;
        }
        // Kinds without an activation of their own carry None, so this is the fused activation
        // of the others or nothing.
        if (op.kind != OpKind::Add && op.kind != OpKind::Mul && op.kind != OpKind::Conv2D && op.kind != OpKind::Pad &&
            op.kind != OpKind::DepthwiseConv2D && op.kind != OpKind::TransposeConv2DBias)
            ApplyActivation(result, op.activation);
        // Catches a description whose declared shapes disagree with its operations, at the
        // operation where this first happens. A 3x3 Valid convolution of a 5x7 plane computes 3x5,
        // so a declared 5x7 output is refused.
        if (result.height != outputShape.height || result.width != outputShape.width ||
            result.channels != outputShape.channels) {
            std::ostringstream message;
            message << "computes " << result.height << "x" << result.width << "x" << result.channels
                    << " for an output of " << outputShape.height << "x" << outputShape.width << "x"
                    << outputShape.channels;
            Refuse(index, op.kind, message.str());
        }
        // Stored only after the shape check and once the operation has finished reading, so an
        // operation that names its input as its output still computes from the old values.
        tensors[op.output] = std::move(result);
    }
    return tensors;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Crafted descriptions
// ---------------------------------------------------------------------------------------------

namespace {

// Base for all builder methods: value initialisation clears the fields not set here, and the rest
// get neutral defaults that a method overrides as needed. Absent operands are passed as -1, the
// value that bias() reads as no bias.
network::OperationDescription Operation(OpKind kind, int input, int second, int third, int output) {
    network::OperationDescription op{};
    op.kind = kind;
    op.inputs[0] = input;
    op.inputs[1] = second;
    op.inputs[2] = third;
    op.output = output;
    op.padding = Padding::Valid;
    op.strideWidth = 1;
    op.strideHeight = 1;
    op.activation = Activation::None;
    return op;
}

}  // namespace

// With the same seed and the same sequence of calls the network gets the same constants. Inserting
// a call that draws values changes all that are drawn after it.
CraftedNetwork::CraftedNetwork(std::uint32_t seed) : random(seed) {}

// Adds a tensor of shape [1, height, width, channels] without values and returns its index, which
// stays valid because tensors are only appended.
int CraftedNetwork::NewActivation(int height, int width, int channels) {
    network::TensorDescription tensor{};
    tensor.rank = 4;
    tensor.shape[0] = 1;
    tensor.shape[1] = height;
    tensor.shape[2] = width;
    tensor.shape[3] = channels;
    // Marks the tensor as computed rather than constant; CheckConstant rejects a negative offset.
    tensor.halfOffset = -1;
    tensor.elementCount = height * width * channels;
    tensors.push_back(tensor);
    return static_cast<int>(tensors.size()) - 1;
}

// Appends the values to the shared half-float pool and a tensor that points at them. The count is
// checked before either is changed, so a throw leaves the network as it was. An empty shape
// describes a single value.
int CraftedNetwork::NewConstant(const std::vector<int>& shape, const std::vector<double>& values) {
    network::TensorDescription tensor{};
    tensor.rank = static_cast<int>(shape.size());
    tensor.elementCount = 1;
    for (std::size_t d = 0; d < shape.size(); ++d) {
        tensor.shape[d] = shape[d];
        tensor.elementCount *= shape[d];
    }
    if (static_cast<std::size_t>(tensor.elementCount) != values.size())
        throw std::invalid_argument("NewConstant: value count does not match the shape");
    // Must be read before the values are appended, since it is the position of the first one.
    tensor.halfOffset = static_cast<int>(halves.size());
    // Rounding to half happens here, so ConstantValues returns the rounded weight: 0.1 comes back
    // as 0.0999755859375.
    for (double value : values) halves.push_back(EncodeHalf(value));
    tensors.push_back(tensor);
    return static_cast<int>(tensors.size()) - 1;
}

// Draws uniformly from -range to range, one value per element in flat order.
int CraftedNetwork::NewRandomConstant(const std::vector<int>& shape, double range) {
    std::size_t count = 1;
    for (int dimension : shape) count *= static_cast<std::size_t>(dimension);
    std::uniform_real_distribution<double> uniform(-range, range);
    std::vector<double> values(count);
    for (double& value : values) value = uniform(random);
    return NewConstant(shape, values);
}

void CraftedNetwork::AddOperation(const network::OperationDescription& operation) {
    operations.push_back(operation);
}

int CraftedNetwork::Input(int height, int width, int channels) {
    // Remembered as the network's input for Description and RandomInput. A second call adds
    // another tensor and makes that one the input.
    input = NewActivation(height, width, channels);
    return input;
}

int CraftedNetwork::Conv(int from, int outputs, int kernel, int stride, Padding padding, Activation activation,
                         double gain) {
    // A copy of the shape, because the calls below append to the tensors and may move them in
    // memory.
    const network::PlaneShape in = Shape(from);
    // Each output sums kernel * kernel * channels products, and the spread of such a sum grows
    // with the square root of their number. Dividing by that root keeps activations at a similar
    // size through many layers. For kernel 3, 4 channels and gain 1 the range is 1 / 6.
    const double range = gain / std::sqrt(static_cast<double>(kernel * kernel * in.channels));
    // Weights are drawn before the bias. Swapping the two lines would change every constant for a
    // given seed.
    const int weights = NewRandomConstant({outputs, kernel, kernel, in.channels}, range);
    const int bias = NewRandomConstant({outputs}, 0.5 * gain);
    // Uses the same size function as Conv2D, so the declared shape matches what
    // RunReferenceNetwork computes.
    const int out = NewActivation(ConvOutputSize(in.height, kernel, stride, padding),
                                  ConvOutputSize(in.width, kernel, stride, padding), outputs);
    network::OperationDescription op = Operation(OpKind::Conv2D, from, weights, bias, out);
    op.padding = padding;
    op.strideHeight = op.strideWidth = stride;
    op.activation = activation;
    AddOperation(op);
    return out;
}

// Variant of Conv with separate vertical and horizontal strides, a gain fixed at 1 and no
// activation.
int CraftedNetwork::ConvStrides(int from, int outputs, int kernel, int strideHeight, int strideWidth,
                                Padding padding) {
    const network::PlaneShape in = Shape(from);
    const int weights =
        NewRandomConstant({outputs, kernel, kernel, in.channels}, 1.0 / std::sqrt(kernel * kernel * in.channels));
    const int bias = NewRandomConstant({outputs}, 0.5);
    const int out = NewActivation(ConvOutputSize(in.height, kernel, strideHeight, padding),
                                  ConvOutputSize(in.width, kernel, strideWidth, padding), outputs);
    network::OperationDescription op = Operation(OpKind::Conv2D, from, weights, bias, out);
    op.padding = padding;
    op.strideHeight = strideHeight;
    op.strideWidth = strideWidth;
    AddOperation(op);
    return out;
}

int CraftedNetwork::Depthwise(int from, int kernel, int stride, Padding padding, Activation activation,
                              double gain) {
    const network::PlaneShape in = Shape(from);
    // One output sums only kernel * kernel products, whose square root is kernel; the channel
    // count plays no part.
    const int weights = NewRandomConstant({1, kernel, kernel, in.channels}, gain / kernel);
    const int bias = NewRandomConstant({in.channels}, 0.5 * gain);
    const int out = NewActivation(ConvOutputSize(in.height, kernel, stride, padding),
                                  ConvOutputSize(in.width, kernel, stride, padding), in.channels);
    network::OperationDescription op = Operation(OpKind::DepthwiseConv2D, from, weights, bias, out);
    op.padding = padding;
    op.strideHeight = op.strideWidth = stride;
    op.activation = activation;
    AddOperation(op);
    return out;
}

// Doubles the plane with a 2x2 kernel at stride 2. The windows tile the output without overlap or
// cropping, so each output value sums just one product per input channel, which is why the range
// divides by the root of the channel count alone.
int CraftedNetwork::TransposeConv(int from, int outputs) {
    const network::PlaneShape in = Shape(from);
    const int weights = NewRandomConstant({outputs, 2, 2, in.channels}, 1.0 / std::sqrt(in.channels));
    const int bias = NewRandomConstant({outputs}, 0.5);
    const int out = NewActivation(in.height * 2, in.width * 2, outputs);
    network::OperationDescription op = Operation(OpKind::TransposeConv2DBias, from, weights, bias, out);
    op.padding = Padding::Same;
    op.strideHeight = op.strideWidth = 2;
    AddOperation(op);
    return out;
}

int CraftedNetwork::Pool(int from) {
    const int out = NewActivation(1, 1, Shape(from).channels);
    AddOperation(Operation(OpKind::GlobalAveragePool, from, -1, -1, out));
    return out;
}

// The target size is stored only in the output tensor's shape, from which RunReferenceNetwork
// reads it back. The two flags choose the sampling rule in ResizeAxis.
int CraftedNetwork::Resize(int from, int height, int width, bool alignCorners, bool halfPixelCenters) {
    const int out = NewActivation(height, width, Shape(from).channels);
    network::OperationDescription op = Operation(OpKind::ResizeBilinear, from, -1, -1, out);
    op.alignCorners = alignCorners;
    op.halfPixelCenters = halfPixelCenters;
    AddOperation(op);
    return out;
}

// An elementwise operation of two operands; its output has the larger operand's shape (a
// channel vector broadcasts over a plane).
int CraftedNetwork::Combine(OpKind kind, int a, int b, Activation activation) {
    // Compares plane areas, with a tie going to a: 5x7 against 1x1 is 35 against 1, so the 5x7
    // operand gives the shape. Whether the operands can be combined is not tested here;
    // Elementwise throws when the network is run.
    const network::PlaneShape shape = Shape(a).height * Shape(a).width >= Shape(b).height * Shape(b).width ? Shape(a)
                                                                                                           : Shape(b);
    const int out = NewActivation(shape.height, shape.width, shape.channels);
    network::OperationDescription op = Operation(kind, a, b, -1, out);
    op.activation = activation;
    AddOperation(op);
    return out;
}

int CraftedNetwork::Add(int a, int b, Activation activation) { return Combine(OpKind::Add, a, b, activation); }

int CraftedNetwork::Mul(int a, int b, Activation activation) { return Combine(OpKind::Mul, a, b, activation); }

int CraftedNetwork::Relu(int from) {
    const network::PlaneShape in = Shape(from);
    const int out = NewActivation(in.height, in.width, in.channels);
    AddOperation(Operation(OpKind::Relu, from, -1, -1, out));
    return out;
}

int CraftedNetwork::HardSwish(int from) {
    const network::PlaneShape in = Shape(from);
    const int out = NewActivation(in.height, in.width, in.channels);
    AddOperation(Operation(OpKind::HardSwish, from, -1, -1, out));
    return out;
}

int CraftedNetwork::Logistic(int from) {
    const network::PlaneShape in = Shape(from);
    const int out = NewActivation(in.height, in.width, in.channels);
    AddOperation(Operation(OpKind::Logistic, from, -1, -1, out));
    return out;
}

int CraftedNetwork::Pad(int from, int top, int bottom, int left, int right) {
    const network::PlaneShape in = Shape(from);
    const int out = NewActivation(in.height + top + bottom, in.width + left + right, in.channels);
    network::OperationDescription op = Operation(OpKind::Pad, from, -1, -1, out);
    // The order top, bottom, left, right is the one in which RunReferenceNetwork hands the sides
    // to Pad.
    op.pads[0] = top;
    op.pads[1] = bottom;
    op.pads[2] = left;
    op.pads[3] = right;
    AddOperation(op);
    return out;
}

int CraftedNetwork::MaxPool(int from, int filter, int stride, Padding padding) {
    const network::PlaneShape in = Shape(from);
    const int out = NewActivation(ConvOutputSize(in.height, filter, stride, padding),
                                  ConvOutputSize(in.width, filter, stride, padding), in.channels);
    network::OperationDescription op = Operation(OpKind::MaxPool2D, from, -1, -1, out);
    op.padding = padding;
    op.strideHeight = op.strideWidth = stride;
    // The filter size lives in the operation itself, since pooling has no kernel tensor to take it
    // from.
    op.filterHeight = op.filterWidth = filter;
    AddOperation(op);
    return out;
}

// Refreshes and returns a member whose pointers lead into this object's vectors. Adding to the
// network can move those vectors, so call it again after any further builder call. A copy of the
// description still points here, so the CraftedNetwork must outlive it.
const network::NetworkDescription& CraftedNetwork::Description() {
    description.name = "crafted";
    description.tensors = tensors.data();
    description.tensorCount = static_cast<int>(tensors.size());
    description.operations = operations.data();
    description.operationCount = static_cast<int>(operations.size());
    description.halfValues = halves.data();
    description.halfValueCount = static_cast<int>(halves.size());
    description.input = input;
    // Without an explicit list, the last operation added provides the only output; a network
    // without operations returns its input.
    description.output = operations.empty() ? input : operations.back().output;
    description.outputs = &description.output;
    description.outputCount = 1;
    if (!outputs.empty()) {
        // An explicit list replaces that default, and its first entry also becomes the main
        // output.
        description.output = outputs.front();
        description.outputs = outputs.data();
        description.outputCount = static_cast<int>(outputs.size());
    }
    return description;
}

// Needs Input to have been called. It draws from the same generator as the constants, so calling
// it between builder methods changes the weights that follow.
RefTensor CraftedNetwork::RandomInput(double range) {
    const network::PlaneShape shape = Shape(input);
    RefTensor tensor(shape.height, shape.width, shape.channels);
    std::uniform_real_distribution<double> uniform(-range, range);
    // Rounded to float so that ToFloats passes on exactly the values the reference computes with.
    for (double& value : tensor.values) value = static_cast<float>(uniform(random));
    return tensor;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures
// ---------------------------------------------------------------------------------------------

namespace {

// The picture at `path` in RGB, rows top-down; empty, with the reason in `error`, when it is
// missing or unreadable.
cv::Mat ReadRgb(const std::string& path, std::string& error) {
    // imread returns an empty image both for a missing file and for an undecodable one; testing
    // the file first allows a separate message for each.
    if (!std::ifstream(path).good()) {
        error = "picture " + path + " is missing (it comes with Debian's opencv-doc package)";
        return {};
    }
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) {
        error = "OpenCV cannot read the picture " + path;
        return {};
    }
    cv::Mat rgb;
    // imread delivers the channels as blue, green, red, while the tensors hold red first.
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

}  // namespace

// Stretches the whole picture to the requested size without keeping its proportions. On failure
// the tensor is empty and error holds the reason; on success error is left untouched.
RefTensor LoadModelInput(const std::string& path, int height, int width, std::string& error) {
    const cv::Mat rgb = ReadRgb(path, error);
    if (rgb.empty()) return {};
    cv::Mat resized;
    // cv::Size takes the width first, the reverse of the tensor's order. INTER_AREA averages the
    // pixels that each output covers when shrinking, which avoids aliasing.
    cv::resize(rgb, resized, cv::Size(width, height), 0.0, 0.0, cv::INTER_AREA);
    RefTensor tensor(height, width, 3);
    for (int y = 0; y < height; ++y) {
        const cv::Vec3b* row = resized.ptr<cv::Vec3b>(y);  // OpenCV's row 0 is the top
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) tensor.At(y, x, c) = static_cast<float>(row[x][c] / 255.0);
    }
    return tensor;
}

// Samples a square given in picture pixels, which may have a fractional position and may extend
// past the picture. Failure is reported as in LoadModelInput.
RefTensor LoadSquareCrop(const std::string& path, double left, double top, double side, int size, std::string& error) {
    const cv::Mat rgb = ReadRgb(path, error);
    if (rgb.empty()) return {};
    cv::Mat picture;
    // Converted to double before sampling, so interpolated values are not rounded to 8-bit steps.
    rgb.convertTo(picture, CV_64FC3, 1.0 / 255.0);
    // warpAffine puts pixel centres at whole coordinates: input pixel x reads picture coordinate
    // left + (x + 0.5) * scale - 0.5.
    const double scale = side / size;
    // For left 10, side 200 and size 100 the scale is 2 and the offset 10 + 1 - 0.5 = 10.5: output
    // pixel 0 samples midway between the centres of pixels 10 and 11, the two it covers.
    const cv::Matx23d toPicture(scale, 0.0, left + 0.5 * scale - 0.5, 0.0, scale, top + 0.5 * scale - 0.5);
    cv::Mat crop;
    // WARP_INVERSE_MAP states that the matrix already leads from output to picture; without it
    // OpenCV would invert the matrix first. BORDER_REPLICATE continues the edge pixels where the
    // square leaves the picture.
    cv::warpAffine(picture, crop, cv::Mat(toPicture), cv::Size(size, size), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    RefTensor tensor(size, size, 3);
    for (int y = 0; y < size; ++y) {
        const cv::Vec3d* row = crop.ptr<cv::Vec3d>(y);
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c) tensor.At(y, x, c) = static_cast<float>(row[x][c]);
    }
    return tensor;
}

}  // namespace vyrtest
