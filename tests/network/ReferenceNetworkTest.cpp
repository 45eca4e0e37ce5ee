// The reference network itself, against values worked out by hand on tiny tensors: half-float
// bits, SAME padding, where a convolution's taps land, channel mixing with bias and fused
// activations, depthwise kernels, the transposed convolution's placement, TensorFlow's bilinear
// resize, broadcasting, the pointwise functions; then whole descriptions (operands, shapes,
// refusals), the pictures the model tests read, and the models' answer on a picture of a person.
//
// Index
// [SECTION] Half floats
// [SECTION] Padding and convolutions
// [SECTION] Transposed convolution, pool and resize
// [SECTION] Elementwise and pointwise
// [SECTION] Whole descriptions
// [SECTION] Pictures and the models
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReferenceNetwork.h"

namespace {

using network::Activation;
using network::OpKind;
using network::Padding;
using vyrtest::RefKernel;
using vyrtest::RefTensor;

// A single-channel plane written as rows, top row first.
RefTensor Plane(const std::vector<std::vector<double>>& rows) {
    // The size comes from the number of rows and the length of the first one, so there must be at
    // least one row, and every row must be as long as the first. {{1, 2}} gives a tensor 1 high
    // and 2 wide.
    RefTensor tensor(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), 1);
    for (int y = 0; y < tensor.height; ++y)
        for (int x = 0; x < tensor.width; ++x) tensor.At(y, x, 0) = rows[y][x];
    return tensor;
}

// A tensor from its NHWC values.
RefTensor Nhwc(int height, int width, int channels, const std::vector<double>& values) {
    RefTensor tensor(height, width, channels);
    // Replaces the whole value vector, so the list must hold height * width * channels numbers,
    // with the channel running fastest, then x, then y. Nhwc(1, 2, 2, {1, -2, 3, 4}) is a pixel
    // (1, -2) with (3, 4) to its right.
    tensor.values = values;
    return tensor;
}

// Every value of the hand-worked tensors is a small dyadic fraction or an integer, and the
// reference works in double, so the only slack needed is for the few transcendental results.
constexpr double kExact = 1e-12;

::testing::AssertionResult SameTensor(const RefTensor& expected, const RefTensor& actual, double tolerance = kExact) {
    // Shapes are compared first because the loops below run over the expected size and read both
    // tensors at the same places.
    if (expected.height != actual.height || expected.width != actual.width || expected.channels != actual.channels)
        return ::testing::AssertionFailure()
               << "shape " << actual.height << "x" << actual.width << "x" << actual.channels << ", expected "
               << expected.height << "x" << expected.width << "x" << expected.channels;
    // The comparison inside is written as a negated <= so that a NaN on either side fails: any
    // comparison with NaN is false, and the negation turns that into a mismatch. Written as a
    // plain > it would let NaN through.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            for (int c = 0; c < expected.channels; ++c)
                if (!(std::fabs(expected.At(y, x, c) - actual.At(y, x, c)) <= tolerance))
                    return ::testing::AssertionFailure() << "at (" << y << ", " << x << ", " << c << "): "
                                                         << actual.At(y, x, c) << ", expected " << expected.At(y, x, c);
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Half floats
// ---------------------------------------------------------------------------------------------

struct HalfCase {
    const char* name;
    // One sign bit, five exponent bits with a bias of 15, and ten mantissa bits. An exponent of 0
    // means a subnormal, counted in steps of 2^-24.
    std::uint16_t bits;
    // Must be exactly the number the bits stand for, since the table is read in both directions.
    double value;
};

// 0x3555 has exponent 13 and mantissa 341, so it is (1 + 341/1024) * 2^-2 = 1365/4096 =
// 0.333251953125. 0x8200 has exponent 0 and mantissa 512, so it is -512 * 2^-24 = -2^-15.
const HalfCase kHalfCases[] = {
    {"zero", 0x0000, 0.0},
    {"one", 0x3c00, 1.0},
    {"minus two", 0xc000, -2.0},
    {"a third, rounded", 0x3555, 0.333251953125},
    {"one tenth, rounded", 0x2e66, 0.0999755859375},
    {"largest finite", 0x7bff, 65504.0},
    {"smallest normal", 0x0400, 6.103515625e-05},
    {"smallest subnormal", 0x0001, 5.9604644775390625e-08},
    {"largest subnormal", 0x03ff, 6.097555160522461e-05},
    {"negative subnormal", 0x8200, -3.0517578125e-05},
    {"one plus one step", 0x3c01, 1.0009765625},
};

TEST(ReferenceHalf, DecodesTheTable) {
    // Exact equality is right here: a double holds every half-float value without rounding.
    for (const HalfCase& row : kHalfCases) EXPECT_EQ(vyrtest::DecodeHalf(row.bits), row.value) << row.name;
}

TEST(ReferenceHalf, EncodesTheTableBack) {
    // These values are all exact halves, so this checks how the fields are packed; the choice
    // between two neighbours is left to the rounding table below.
    for (const HalfCase& row : kHalfCases) EXPECT_EQ(vyrtest::EncodeHalf(row.value), row.bits) << row.name;
}

TEST(ReferenceHalf, DecodesSignedZeroInfinitiesAndNan) {
    // The sign needs its own check because -0.0 == 0.0 holds, so the comparison on the next line
    // would also accept a plain zero.
    EXPECT_TRUE(std::signbit(vyrtest::DecodeHalf(0x8000)));
    EXPECT_EQ(vyrtest::DecodeHalf(0x8000), 0.0);
    EXPECT_EQ(vyrtest::DecodeHalf(0x7c00), std::numeric_limits<double>::infinity());
    EXPECT_EQ(vyrtest::DecodeHalf(0xfc00), -std::numeric_limits<double>::infinity());
    // NaN differs from everything, itself included, so isnan stands in for EXPECT_EQ. With the
    // exponent at 31 any non-zero mantissa is a NaN; the two patterns set the highest and the
    // lowest mantissa bit in turn.
    EXPECT_TRUE(std::isnan(vyrtest::DecodeHalf(0x7e00)));
    EXPECT_TRUE(std::isnan(vyrtest::DecodeHalf(0x7c01)));
}

// Values that mostly fall between two halves, so unlike HalfCase the rows work in one direction:
// from the double to the bits.
struct RoundingCase {
    const char* name;
    double value;
    std::uint16_t bits;
};

// From 1 to 2 the step is 2^-10. 1 + 2^-11 lies midway between 0x3c00 and 0x3c01 and goes to the
// even pattern, 0x3c00; 1 + 3 * 2^-11 lies midway between 0x3c01 and 0x3c02 and goes up. At the
// top the step is 32, so 65520 is midway between 65504 (0x7bff, odd) and 65536, which is beyond
// the format, and the tie becomes infinity.
const RoundingCase kRoundingCases[] = {
    {"half a step above one ties to even (down)", 1.0 + std::ldexp(1.0, -11), 0x3c00},
    {"one and a half steps above one ties to even (up)", 1.0 + 3.0 * std::ldexp(1.0, -11), 0x3c02},
    {"just past half a step rounds up", 1.0 + std::ldexp(1.0, -11) + std::ldexp(1.0, -30), 0x3c01},
    {"half the smallest subnormal ties to zero", std::ldexp(1.0, -25), 0x0000},
    {"one and a half subnormal steps tie to two", 3.0 * std::ldexp(1.0, -25), 0x0002},
    {"rounding the largest subnormal up gives the smallest normal", std::ldexp(1023.75, -24), 0x0400},
    {"a mantissa rounding to 2048 carries into the exponent", 2.0 - std::ldexp(1.0, -12), 0x4000},
    {"just below 65520 stays the largest finite", 65519.0, 0x7bff},
    {"65520 ties to even, which is infinity", 65520.0, 0x7c00},
    {"minus a million is minus infinity", -1.0e6, 0xfc00},
    {"minus zero keeps its sign", -0.0, 0x8000},
};

TEST(ReferenceHalf, EncodingRoundsToNearestEven) {
    // The bits are compared rather than a decoded value, so the row for minus zero does tell
    // 0x8000 from 0x0000.
    for (const RoundingCase& row : kRoundingCases) EXPECT_EQ(vyrtest::EncodeHalf(row.value), row.bits) << row.name;
}

TEST(ReferenceHalf, EveryFinitePatternSurvivesARoundTrip) {
    // The counter is an int because a 16-bit one would wrap from 0xffff to 0 and never reach
    // 0x10000.
    for (int bits = 0; bits < 0x10000; ++bits) {
        // Exponent 31 is left out for both signs, 2048 patterns in all, since the many NaN
        // patterns need not come back with the same mantissa. The other 63488 must, including
        // 0x8000.
        if (((bits >> 10) & 0x1f) == 31) continue;  // infinities and NaNs
        // ASSERT stops at the first bad pattern; an encoder that is wrong throughout would
        // otherwise print tens of thousands of failures.
        ASSERT_EQ(vyrtest::EncodeHalf(vyrtest::DecodeHalf(static_cast<std::uint16_t>(bits))), bits) << bits;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Padding and convolutions
// ---------------------------------------------------------------------------------------------

struct PaddingCase {
    const char* name;
    // One axis at a time: input length, kernel length and stride.
    int in, kernel, stride;
    Padding padding;
    // For SAME, out is in / stride rounded up, the total padding is max((out - 1) * stride +
    // kernel - in, 0), and the smaller half goes before. For VALID there is no padding and out is
    // (in - kernel) / stride rounded down, plus 1.
    int out, before, after;
};

// Input 8, kernel 5, stride 2 gives out 4 and a total of 3 * 2 + 5 - 8 = 3, split 1 and 2. Input
// 6, kernel 1, stride 2 gives 2 * 2 + 1 - 6 = -1, held at 0. VALID with 12, 5, 2 gives 7 / 2 = 3,
// plus 1, so 4.
const PaddingCase kPaddingCases[] = {
    {"odd input, 3x3 stride 2: one each side", 5, 3, 2, Padding::Same, 3, 1, 1},
    {"even input, 3x3 stride 2: nothing before, one after", 4, 3, 2, Padding::Same, 2, 0, 1},
    {"even input, 5x5 stride 2: one before, two after", 8, 5, 2, Padding::Same, 4, 1, 2},
    {"odd input, 5x5 stride 2: two each side", 9, 5, 2, Padding::Same, 5, 2, 2},
    {"5x5 stride 1: two each side", 7, 5, 1, Padding::Same, 7, 2, 2},
    {"1x1 stride 2 on even input: none (the total would be negative)", 6, 1, 2, Padding::Same, 3, 0, 0},
    {"input smaller than the kernel", 2, 3, 2, Padding::Same, 1, 0, 1},
    {"VALID 3x3 stride 1", 9, 3, 1, Padding::Valid, 7, 0, 0},
    {"VALID 5x5 stride 2 drops the odd remainder", 12, 5, 2, Padding::Valid, 4, 0, 0},
};

TEST(ReferencePadding, FollowsTensorFlowSame) {
    for (const PaddingCase& row : kPaddingCases) {
        // The three checks below print just numbers, so the trace adds the name of the row to
        // whichever of them fails.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vyrtest::ConvOutputSize(row.in, row.kernel, row.stride, row.padding), row.out);
        EXPECT_EQ(vyrtest::PaddingBefore(row.in, row.kernel, row.stride, row.padding), row.before);
        EXPECT_EQ(vyrtest::PaddingAfter(row.in, row.kernel, row.stride, row.padding), row.after);
    }
}

// Input pixel (y, x) holds 10 * (y + 1) + (x + 1), so every value names its pixel and no pixel
// is zero like the padding. The kernel has a single 1 at one tap: each output then shows which
// input pixel that tap reads, or 0 where it reads padding.
struct TapCase {
    const char* name;
    int size;
    int stride;
    Padding padding;
    // The position of the 1 in a 3x3 kernel, each from 0 to 2, counted from the top-left corner.
    int tapY, tapX;
    std::vector<std::vector<double>> expected;
};

// On 5x5 with stride 2, SAME pads one before, so the window of output (1, 1) starts at pixel (1,
// 1) and its top-left tap reads 22, while output (0, 0) reads padding. On 4x4 nothing is padded
// before: the top-left tap of output (0, 0) reads 11, and the bottom-right tap of output (0, 1)
// falls on column 4, past the end, and gives 0.
const TapCase kTapCases[] = {
    {"5x5 stride 2 SAME, top-left tap reads one before", 5, 2, Padding::Same, 0, 0,
     {{0, 0, 0}, {0, 22, 24}, {0, 42, 44}}},
    {"5x5 stride 2 SAME, bottom-right tap reads one past", 5, 2, Padding::Same, 2, 2,
     {{22, 24, 0}, {42, 44, 0}, {0, 0, 0}}},
    {"4x4 stride 2 SAME, top-left tap: no padding before", 4, 2, Padding::Same, 0, 0, {{11, 13}, {31, 33}}},
    {"4x4 stride 2 SAME, bottom-right tap runs one past the end", 4, 2, Padding::Same, 2, 2, {{33, 0}, {0, 0}}},
    {"4x4 stride 2 SAME, top-right tap", 4, 2, Padding::Same, 0, 2, {{13, 0}, {33, 0}}},
    {"5x5 stride 2 VALID, centre tap", 5, 2, Padding::Valid, 1, 1, {{22, 24}, {42, 44}}},
    {"3x3 stride 1 SAME, top-left tap shifts down-right", 3, 1, Padding::Same, 0, 0,
     {{0, 0, 0}, {0, 11, 12}, {0, 21, 22}}},
};

// Values stay distinct up to size 10. At 11, pixel (0, 10) would be 21, the same as pixel (1, 0),
// and a result would no longer name one pixel.
RefTensor NumberedPlane(int size) {
    RefTensor tensor(size, size, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) tensor.At(y, x, 0) = 10.0 * (y + 1) + (x + 1);
    return tensor;
}

RefKernel SingleTap(int outputs, int inputs, int tapY, int tapX) {
    // The parenthesised vector size fills the kernel with zeros, so every weight but the one set
    // below contributes nothing.
    RefKernel kernel{outputs, 3, 3, inputs, std::vector<double>(static_cast<std::size_t>(outputs) * 9 * inputs)};
    // The layout is [output, ky, kx, input] with the input channel running fastest. With one
    // input, tap (2, 0) is value 6.
    kernel.values[(static_cast<std::size_t>(tapY) * 3 + tapX) * inputs] = 1.0;  // output 0, input 0
    return kernel;
}

TEST(ReferenceConv2D, TapsLandWherePaddingPutsThem) {
    for (const TapCase& row : kTapCases) {
        // The table uses one stride for both axes; different strides per axis have their own test
        // below.
        const vyrtest::ConvGeometry geometry{row.padding, row.stride, row.stride, Activation::None};
        // The empty list is the bias: the expected values are bare pixel values, with nothing
        // added.
        EXPECT_TRUE(SameTensor(Plane(row.expected), vyrtest::Conv2D(NumberedPlane(row.size),
                                                                    SingleTap(1, 1, row.tapY, row.tapX), {}, geometry)))
            << row.name;
    }
}

// With a single channel in and out, a depthwise convolution and a full one compute the same sum,
// so both must agree with the same table.
TEST(ReferenceDepthwiseConv2D, TapsLandWherePaddingPutsThem) {
    for (const TapCase& row : kTapCases) {
        const vyrtest::ConvGeometry geometry{row.padding, row.stride, row.stride, Activation::None};
        EXPECT_TRUE(SameTensor(Plane(row.expected), vyrtest::DepthwiseConv2D(NumberedPlane(row.size),
                                                                             SingleTap(1, 1, row.tapY, row.tapX), {},
                                                                             geometry)))
            << row.name;
    }
}

TEST(ReferenceConv2D, StridesApplyPerAxis) {
    // Stride 1 down, 2 across, VALID, centre tap: rows 1..3, columns 1 and 3.
    const vyrtest::ConvGeometry geometry{Padding::Valid, 1, 2, Activation::None};
    // The centre tap of output (y, x) reads pixel (y + 1, 2x + 1), so output (0, 1) reads pixel
    // (1, 3), which is 24. Exchanging the strides would give a 2x3 result instead of 3x2, and the
    // shape check would catch it.
    EXPECT_TRUE(SameTensor(Plane({{22, 24}, {32, 34}, {42, 44}}),
                           vyrtest::Conv2D(NumberedPlane(5), SingleTap(1, 1, 1, 1), {}, geometry)));
}

// One pixel with channels (1, -2) through a 1x1 convolution to three channels with weights
// [[1, 2], [3, -1], [0.5, 4]] and bias (0.5, 4, 10): before activation (-2.5, 9, 2.5).
struct MixCase {
    const char* name;
    Activation activation;
    std::vector<double> expected;
};

// The order bias first, then activation, shows in these numbers. The first output is 1 - 4 = -3
// before its bias of 0.5, so Relu gives 0; clipping before the bias would give 0.5. Likewise the
// third is 0.5 - 8 + 10 = 2.5, where clipping first would give 10.
const MixCase kMixCases[] = {
    {"no activation", Activation::None, {-2.5, 9.0, 2.5}},
    {"fused Relu", Activation::Relu, {0.0, 9.0, 2.5}},
    {"fused Relu6", Activation::Relu6, {0.0, 6.0, 2.5}},
};

TEST(ReferenceConv2D, MixesChannelsAddsBiasAndActivates) {
    // Three outputs, a 1x1 kernel, two inputs: the values are read in pairs, one pair of input
    // weights per output.
    const RefKernel weights{3, 1, 1, 2, {1, 2, 3, -1, 0.5, 4}};
    for (const MixCase& row : kMixCases) {
        const vyrtest::ConvGeometry geometry{Padding::Same, 1, 1, row.activation};
        EXPECT_TRUE(SameTensor(Nhwc(1, 1, 3, row.expected),
                               vyrtest::Conv2D(Nhwc(1, 1, 2, {1, -2}), weights, {0.5, 4, 10}, geometry)))
            << row.name;
    }
}

// Depthwise on two channels of the numbered 3x3 plane (channel 1 negated): channel 0 has a zero
// kernel and bias 7, so it must come out 7 everywhere whatever channel 1 does; channel 1 has
// the row's kernel and no bias.
struct DepthwiseCase {
    const char* name;
    std::vector<double> kernel;  // 3x3, row-major
    int stride;
    std::vector<std::vector<double>> expected;  // channel 1, with the sign of the input undone
};

// The top-left box sum has four pixels inside the plane, 11 + 12 + 21 + 22 = 66, and the centre
// one is nine pixels averaging 22, so 198. With stride 2 the 3x3 plane is padded by one on each
// side, so the boxes sit on pixels 0 and 2 of each axis and give the four corners of the stride-1
// result.
const DepthwiseCase kDepthwiseCases[] = {
    {"all ones: box sums, zero padding at the edges", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1,
     {{66, 102, 70}, {129, 198, 135}, {106, 162, 110}}},
    {"centre tap 2: doubles", {0, 0, 0, 0, 2, 0, 0, 0, 0}, 1, {{22, 24, 26}, {42, 44, 46}, {62, 64, 66}}},
    {"right tap: reads the pixel to the right", {0, 0, 0, 0, 0, 1, 0, 0, 0}, 1, {{12, 13, 0}, {22, 23, 0}, {32, 33, 0}}},
    {"all ones, stride 2: boxes centred on even pixels", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, {{66, 70}, {106, 110}}},
};

TEST(ReferenceDepthwiseConv2D, KeepsChannelsApart) {
    RefTensor input(3, 3, 2);
    const RefTensor numbered = NumberedPlane(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            input.At(y, x, 0) = numbered.At(y, x, 0);
            // The negated copy makes a leak visible: a sum that read the wrong channel would come
            // out with the wrong sign.
            input.At(y, x, 1) = -numbered.At(y, x, 0);
        }
    for (const DepthwiseCase& row : kDepthwiseCases) {
        // For a depthwise kernel the first dimension is 1 and the last counts the channels, so the
        // 18 values are nine taps of two channels each, interleaved.
        RefKernel kernel{1, 3, 3, 2, std::vector<double>(18, 0.0)};
        // Odd places belong to channel 1. The even ones stay zero, which leaves channel 0 with
        // nothing but its bias.
        for (int tap = 0; tap < 9; ++tap) kernel.values[tap * 2 + 1] = row.kernel[tap];
        const vyrtest::ConvGeometry geometry{Padding::Same, row.stride, row.stride, Activation::None};
        // No activation is fused, because channel 1 comes out negative and Relu would flatten it
        // to zero.
        const RefTensor out = vyrtest::DepthwiseConv2D(input, kernel, {7.0, 0.0}, geometry);
        RefTensor expected(out.height, out.width, 2);
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x) {
                expected.At(y, x, 0) = 7.0;
                // The operation is linear and channel 1 has no bias, so negating the input simply
                // negates the sums written in the table.
                expected.At(y, x, 1) = -row.expected[y][x];
            }
        EXPECT_TRUE(SameTensor(expected, out)) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Transposed convolution, pool and resize
// ---------------------------------------------------------------------------------------------

struct TransposeCase {
    const char* name;
    RefTensor input;
    // Laid out [out, ky, kx, in], with the output channel first as in the plain convolution.
    RefKernel weights;
    // One value for each output channel, added once to every output pixel.
    std::vector<double> bias;
    RefTensor expected;
};

// Weights [o, ky, kx, i] = o * 1000 + ky * 100 + kx * 10 + i, for the two-channel case: input
// (1, 2) gives 3 * (o * 1000 + ky * 100 + kx * 10) + 2 at output (ky, kx) of channel o.
RefKernel NumberedTransposeKernel() {
    // The values start empty and are pushed in the order o, ky, kx, i; that nesting is what makes
    // the layout, so the loops can't be reordered without changing the kernel.
    RefKernel kernel{2, 2, 2, 2, {}};
    for (int o = 0; o < 2; ++o)
        for (int ky = 0; ky < 2; ++ky)
            for (int kx = 0; kx < 2; ++kx)
                for (int i = 0; i < 2; ++i) kernel.values.push_back(o * 1000 + ky * 100 + kx * 10 + i);
    return kernel;
}

// Kernel and stride are both 2, so the blocks touch without overlapping. In the first case the
// input 2 at (0, 1) fills rows 0 and 1 of columns 2 and 3 with 2, 20, 200 and 2000, plus the bias
// of 0.5. In the second, channel 1 at output (0, 0) is 3 * 1000 + 2 - 0.25 = 3001.75.
const TransposeCase kTransposeCases[] = {
    {"each input pixel fills its own 2x2 block", Plane({{1, 2}, {3, 4}}), RefKernel{1, 2, 2, 1, {1, 10, 100, 1000}},
     {0.5},
     Plane({{1.5, 10.5, 2.5, 20.5}, {100.5, 1000.5, 200.5, 2000.5}, {3.5, 30.5, 4.5, 40.5},
            {300.5, 3000.5, 400.5, 4000.5}})},
    {"weights are [out, ky, kx, in]", Nhwc(1, 1, 2, {1, 2}), NumberedTransposeKernel(), {0.25, -0.25},
     Nhwc(2, 2, 2, {2.25, 3001.75, 32.25, 3031.75, 302.25, 3301.75, 332.25, 3331.75})},
};

TEST(ReferenceTransposeConv2DBias, PlacesEachInputOnItsBlock) {
    // SAME with stride 2 doubles each side, and a 2x2 kernel fits that size exactly, so nothing is
    // cropped here.
    const vyrtest::ConvGeometry geometry{Padding::Same, 2, 2, Activation::None};
    for (const TransposeCase& row : kTransposeCases)
        EXPECT_TRUE(SameTensor(row.expected, vyrtest::TransposeConv2DBias(row.input, row.weights, row.bias, geometry)))
            << row.name;
}

TEST(ReferenceTransposeConv2DBias, SameCropsTheOverhangOfALargerKernel) {
    // 3x3 stride 2 on two pixels: the full output is 5 wide, SAME keeps 4, the one column the
    // kernel overhangs is cropped after (the smaller half, none, before). Kernel row [1, 10, 100].
    const vyrtest::ConvGeometry geometry{Padding::Same, 1, 2, Activation::None};
    // The first pixel writes 1, 10, 100 to columns 0 to 2 and the second adds 2, 20, 200 to
    // columns 2 to 4. Column 2 gets both, 100 + 2 = 102, and the 200 in column 4 is dropped.
    // Cropping at the front instead would leave 10, 102, 20, 200.
    EXPECT_TRUE(SameTensor(Plane({{1, 10, 102, 20}}),
                           vyrtest::TransposeConv2DBias(Plane({{1, 2}}), RefKernel{1, 1, 3, 1, {1, 10, 100}}, {},
                                                        geometry)));
}

// The counts are given in the order top, bottom, left, right. The 2x2 plane becomes 2 + 1 + 0 = 3
// rows by 2 + 2 + 1 = 5 columns, and exchanging the two sides of either axis would move the
// values.
TEST(ReferencePad, PutsTheZerosOnTheSidesAsked) {
    // One row on top, none below, two columns on the left, one on the right.
    EXPECT_TRUE(SameTensor(Plane({{0, 0, 0, 0, 0}, {0, 0, 1, 2, 0}, {0, 0, 3, 4, 0}}),
                           vyrtest::Pad(Plane({{1, 2}, {3, 4}}), 1, 0, 2, 1)));
}

TEST(ReferenceMaxPool2D, TakesEachWindowsLargestAndSameLeavesThePaddingOut) {
    // The bottom row is all negative on purpose. Under SAME the lower windows reach one row past
    // the plane; if that padding counted as zero they would answer 0 instead of -7 and -9.
    const RefTensor input = Plane({{1, -5, 2}, {-3, 4, -6}, {-7, -8, -9}});
    // VALID 2x2 stride 2 on 3x3: one window, the top left one.
    EXPECT_TRUE(SameTensor(Plane({{4}}),
                           vyrtest::MaxPool2D(input, 2, 2, {Padding::Valid, 2, 2, Activation::None})));
    // SAME: 2x2 windows, the padding (none before, one after) never wins even over negatives.
    EXPECT_TRUE(SameTensor(Plane({{4, 2}, {-7, -9}}),
                           vyrtest::MaxPool2D(input, 2, 2, {Padding::Same, 2, 2, Activation::None})));
}

TEST(ReferenceGlobalAveragePool, AveragesEachChannelOverThePlane) {
    // Channel 0 holds 1..6, channel 1 is -2 everywhere.
    const RefTensor input = Nhwc(2, 3, 2, {1, -2, 2, -2, 3, -2, 4, -2, 5, -2, 6, -2});
    // Channel 0 is 21 / 6 = 3.5: the divisor is the number of pixels, 6, not the 12 values of the
    // tensor.
    EXPECT_TRUE(SameTensor(Nhwc(1, 1, 2, {3.5, -2.0}), vyrtest::GlobalAveragePool(input)));
}

struct ResizeCase {
    const char* name;
    RefTensor input;
    int outHeight, outWidth;
    // With half-pixel centres output i reads source (i + 0.5) * in / out - 0.5, with aligned
    // corners i * (in - 1) / (out - 1), and with neither flag i * in / out.
    bool alignCorners, halfPixelCenters;
    RefTensor expected;
};

// Half-pixel 2 -> 4 reads sources -0.25, 0.25, 0.75, 1.25: the outer two clamp to the edges,
// so [a, b] becomes [a, (3a + b) / 4, (a + 3b) / 4, b].
const ResizeCase kResizeCases[] = {
    {"half-pixel 2x2 -> 4x4", Plane({{0, 4}, {8, 12}}), 4, 4, false, true,
     Plane({{0, 1, 3, 4}, {2, 3, 5, 6}, {6, 7, 9, 10}, {8, 9, 11, 12}})},
    {"half-pixel, one row, non-linear values", Plane({{1, 5, 3}}), 1, 6, false, true,
     Plane({{1, 2, 4, 4.5, 3.5, 3}})},
    {"half-pixel downsizing 3 -> 2 reads 0.25 and 1.75", Plane({{0, 4, 8}}), 1, 2, false, true, Plane({{1, 7}})},
    {"aligned corners 2 -> 4 reads 0, 1/3, 2/3, 1", Plane({{0, 3}}), 1, 4, true, false, Plane({{0, 1, 2, 3}})},
    {"legacy 2 -> 4 reads 0, 0.5, 1, 1.5 (the last clamps)", Plane({{0, 4}}), 1, 4, false, false,
     Plane({{0, 2, 4, 4}})},
    {"half-pixel keeps channels apart", Nhwc(1, 2, 2, {0, 100, 4, 200}), 1, 4, false, true,
     Nhwc(1, 4, 2, {0, 100, 1, 125, 3, 175, 4, 200})},
    {"half-pixel 1 -> 3 copies", Plane({{7}}), 3, 3, false, true, Plane({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}})},
};

TEST(ReferenceResizeBilinear, FollowsTensorFlow) {
    // The row of 1, 5, 3 widened to 6 reads -0.25, 0.25, 0.75, 1.25, 1.75 and 2.25, giving 1, 2,
    // 4, 4.5, 3.5 and 3. Downsizing 3 to 2 still blends two neighbours per axis: source 1.75 is 4
    // + 0.75 * 4 = 7, with no averaging over a wider area.
    for (const ResizeCase& row : kResizeCases)
        EXPECT_TRUE(SameTensor(row.expected, vyrtest::ResizeBilinear(row.input, row.outHeight, row.outWidth,
                                                                     row.alignCorners, row.halfPixelCenters)))
            << row.name;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Elementwise and pointwise
// ---------------------------------------------------------------------------------------------

struct ElementwiseCase {
    const char* name;
    OpKind kind;
    // Either side may be the vector, a 1x1 tensor with as many channels as the plane; the result
    // takes the plane's size.
    RefTensor a, b;
    // Applied to the finished sum or product: 4 + 4 = 8 becomes 6 under Relu6, and -2 + -2 = -4
    // becomes 0.
    Activation activation;
    RefTensor expected;
};

// A 1x2 plane of two channels, [(1, -2), (3, 4)], against the vector (10, -1).
const ElementwiseCase kElementwiseCases[] = {
    {"Mul, plane times vector", OpKind::Mul, Nhwc(1, 2, 2, {1, -2, 3, 4}), Nhwc(1, 1, 2, {10, -1}), Activation::None,
     Nhwc(1, 2, 2, {10, 2, 30, -4})},
    {"Mul, vector times plane", OpKind::Mul, Nhwc(1, 1, 2, {10, -1}), Nhwc(1, 2, 2, {1, -2, 3, 4}), Activation::None,
     Nhwc(1, 2, 2, {10, 2, 30, -4})},
    {"Add, plane plus vector", OpKind::Add, Nhwc(1, 2, 2, {1, -2, 3, 4}), Nhwc(1, 1, 2, {10, -1}), Activation::None,
     Nhwc(1, 2, 2, {11, -3, 13, 3})},
    {"Add, vector plus plane, fused Relu", OpKind::Add, Nhwc(1, 1, 2, {10, -1}), Nhwc(1, 2, 2, {1, -2, 3, 4}),
     Activation::Relu, Nhwc(1, 2, 2, {11, 0, 13, 3})},
    {"Add, equal planes, fused Relu6", OpKind::Add, Nhwc(1, 2, 2, {1, -2, 3, 4}), Nhwc(1, 2, 2, {1, -2, 3, 4}),
     Activation::Relu6, Nhwc(1, 2, 2, {2, 0, 6, 6})},
    {"Mul, equal planes", OpKind::Mul, Nhwc(1, 2, 2, {1, -2, 3, 4}), Nhwc(1, 2, 2, {0.5, 0.5, -1, 2}),
     Activation::None, Nhwc(1, 2, 2, {0.5, -1, -3, 8})},
};

TEST(ReferenceElementwise, BroadcastsAVectorFromEitherSide) {
    for (const ElementwiseCase& row : kElementwiseCases) {
        // Whatever is not Add runs as Mul, so a row of another kind needs a branch of its own
        // here.
        const RefTensor out = row.kind == OpKind::Add ? vyrtest::Add(row.a, row.b, row.activation)
                                                      : vyrtest::Mul(row.a, row.b, row.activation);
        EXPECT_TRUE(SameTensor(row.expected, out)) << row.name;
    }
}

TEST(ReferenceElementwise, RefusesShapesThatDoNotBroadcast) {
    // Both shapes hold 24 values, so comparing the number of values would not be enough to refuse
    // them.
    EXPECT_THROW(vyrtest::Add(RefTensor(2, 3, 4), RefTensor(3, 2, 4), Activation::None), std::invalid_argument);
    // A 1x1 operand may be spread over the plane, but its three channels can't be matched with
    // four.
    EXPECT_THROW(vyrtest::Mul(RefTensor(2, 3, 4), RefTensor(1, 1, 3), Activation::None), std::invalid_argument);
}

struct PointwiseCase {
    const char* name;
    OpKind kind;
    double x;
    double expected;
};

// HardSwish is x * min(max(x + 3, 0), 6) / 6, so -1.5 gives -1.5 * 1.5 / 6 = -0.375 and 1 gives
// 4/6. Logistic is 1 / (1 + e^-x); at ln 3 that is 1 / (1 + 1/3) = 0.75.
const PointwiseCase kPointwiseCases[] = {
    {"Relu of a negative", OpKind::Relu, -1.0, 0.0},
    {"Relu of a positive", OpKind::Relu, 2.5, 2.5},
    {"HardSwish below -3 is zero", OpKind::HardSwish, -4.0, 0.0},
    {"HardSwish at -3", OpKind::HardSwish, -3.0, 0.0},
    {"HardSwish on the curve below zero", OpKind::HardSwish, -1.5, -0.375},
    {"HardSwish at zero", OpKind::HardSwish, 0.0, 0.0},
    {"HardSwish on the curve above zero", OpKind::HardSwish, 1.0, 4.0 / 6.0},
    {"HardSwish at 3 is the identity", OpKind::HardSwish, 3.0, 3.0},
    {"HardSwish above 3 is the identity", OpKind::HardSwish, 5.0, 5.0},
    {"Logistic at zero", OpKind::Logistic, 0.0, 0.5},
    {"Logistic at ln 3", OpKind::Logistic, std::log(3.0), 0.75},
    {"Logistic at -ln 3", OpKind::Logistic, -std::log(3.0), 0.25},
};

TEST(ReferencePointwise, MatchesTheTable) {
    for (const PointwiseCase& row : kPointwiseCases) {
        // The function is tried on a tensor of a single value, which is enough because each output
        // depends on the input at its own place alone.
        const RefTensor x = Plane({{row.x}});
        // Logistic is the fallback of this chain, so a row with a new kind would be run as
        // Logistic unless a branch is added.
        const RefTensor out = row.kind == OpKind::Relu        ? vyrtest::Relu(x)
                              : row.kind == OpKind::HardSwish ? vyrtest::HardSwish(x)
                                                              : vyrtest::Logistic(x);
        // A tolerance is needed because ln 3 and 4/6 are themselves rounded in double.
        EXPECT_NEAR(out.At(0, 0, 0), row.expected, kExact) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Whole descriptions
// ---------------------------------------------------------------------------------------------

TEST(ReferenceRun, AnswersEveryActivationByIndexAndReadsConstantsFromHalves) {
    vyrtest::CraftedNetwork network;
    // Each call that creates a tensor returns its index, and the results below are looked up by
    // it: input 0, weights 1, bias 2, convolution 3, Relu 4.
    const int input = network.Input(3, 3, 1);
    // Weights 0.5 on the centre tap, bias 0.25: both exact in half floats.
    const int weights = network.NewConstant({1, 3, 3, 1}, {0, 0, 0, 0, 0.5, 0, 0, 0, 0});
    const int bias = network.NewConstant({1}, {0.25});
    // The output tensor has to be created before the operation that names it.
    const int conv = network.NewActivation(3, 3, 1);
    network::OperationDescription op{};
    op.kind = OpKind::Conv2D;
    op.inputs[0] = input;
    op.inputs[1] = weights;
    op.inputs[2] = bias;
    op.output = conv;
    op.padding = Padding::Same;
    op.strideWidth = op.strideHeight = 1;
    op.activation = Activation::None;
    network.AddOperation(op);
    const int relu = network.Relu(conv);

    const RefTensor x = Plane({{-2, 0, 2}, {-4, 4, 6}, {8, -8, 1}});
    const std::vector<RefTensor> tensors = vyrtest::RunReferenceNetwork(network.Description(), x);
    // ASSERT, because the lookups by index below would run past the end of a shorter vector.
    ASSERT_EQ(tensors.size(), 5u);
    EXPECT_TRUE(SameTensor(x, tensors[input]));
    // Constants keep their place in the vector, so the indices still match the description, but
    // their entries stay empty.
    EXPECT_TRUE(tensors[weights].Empty());
    EXPECT_TRUE(tensors[bias].Empty());
    // Each value is halved and 0.25 is added: -2 gives -0.75 and 8 gives 4.25. The convolution's
    // answer must still hold its negative values after Relu has run, so the two tensors can't
    // share storage.
    EXPECT_TRUE(SameTensor(Plane({{-0.75, 0.25, 1.25}, {-1.75, 2.25, 3.25}, {4.25, -3.75, 0.75}}), tensors[conv]));
    EXPECT_TRUE(SameTensor(Plane({{0, 0.25, 1.25}, {0, 2.25, 3.25}, {4.25, 0, 0.75}}), tensors[relu]));
}

// Descriptions broken on purpose, each with the words the reference must say about it.
struct BrokenCase {
    const char* name;
    // Fills an empty network with one broken operation, with or without valid ones before it.
    void (*build)(vyrtest::CraftedNetwork& network);
    // Compared as a whole, so it includes the operation's index, its kind and the tensor or shape
    // at fault. The indices follow from the order of calls in the builder.
    const char* message;
};

void WeightsThatAreAnActivation(vyrtest::CraftedNetwork& network) {
    const int input = network.Input(4, 4, 2);
    // A valid operation 0, so that the refusal has to name operation 1 and not merely the first
    // one.
    const int out = network.Conv(input, 3, 1, 1, Padding::Same);
    network::OperationDescription op{};
    op.kind = OpKind::Conv2D;
    op.inputs[0] = out;
    op.inputs[1] = input;  // not a constant
    // -1 means there is no bias operand, which leaves the weights as the thing to complain about.
    op.inputs[2] = -1;
    op.output = network.NewActivation(4, 4, 3);
    op.strideWidth = op.strideHeight = 1;
    network.AddOperation(op);
}

void OperandNotYetWritten(vyrtest::CraftedNetwork& network) {
    const int input = network.Input(4, 4, 2);
    // This becomes tensor 1. It has the right shape and is declared, but no operation writes it,
    // so the order of evaluation is what fails.
    const int later = network.NewActivation(4, 4, 2);
    const int out = network.NewActivation(4, 4, 2);
    network::OperationDescription op{};
    op.kind = OpKind::Add;
    op.inputs[0] = input;
    op.inputs[1] = later;
    op.inputs[2] = -1;
    op.output = out;
    op.strideWidth = op.strideHeight = 1;
    network.AddOperation(op);
}

void OutputOfTheWrongShape(vyrtest::CraftedNetwork& network) {
    const int input = network.Input(5, 5, 2);
    // Operation 0 is the correct form of the same convolution, whose output is 3x3x3 since 5 / 2
    // rounds up to 3.
    network.Conv(input, 3, 3, 2, Padding::Same);
    // A second output tensor claiming 4x4 for the same stride-2 convolution of a 5x5 input.
    const int weights = network.NewRandomConstant({3, 3, 3, 2}, 0.5);
    network::OperationDescription op{};
    op.kind = OpKind::Conv2D;
    op.inputs[0] = input;
    op.inputs[1] = weights;
    op.inputs[2] = -1;
    // The height and width are wrong but the 3 channels match the weights, so the refusal is about
    // the plane size.
    op.output = network.NewActivation(4, 4, 3);
    op.padding = Padding::Same;
    op.strideWidth = op.strideHeight = 2;
    network.AddOperation(op);
}

void StrideZero(vyrtest::CraftedNetwork& network) {
    const int input = network.Input(4, 4, 2);
    const int weights = network.NewRandomConstant({1, 3, 3, 2}, 0.5);
    network::OperationDescription op{};
    op.kind = OpKind::DepthwiseConv2D;
    op.inputs[0] = input;
    op.inputs[1] = weights;
    op.inputs[2] = -1;
    op.output = network.NewActivation(4, 4, 2);
    op.padding = Padding::Same;
    // The strides are never set after the empty initialisation, and that is the defect this case
    // is about; the weights and the output shape are otherwise right.
    network.AddOperation(op);
}

const BrokenCase kBrokenCases[] = {
    {"weights that are an activation", WeightsThatAreAnActivation,
     "operation 1 (Conv2D): tensor 0 holds no constant"},
    {"an operand nothing has written", OperandNotYetWritten, "operation 0 (Add): reads tensor 1 before anything writes it"},
    {"an output of the wrong shape", OutputOfTheWrongShape,
     "operation 1 (Conv2D): computes 3x3x3 for an output of 4x4x3"},
    {"a stride of zero", StrideZero, "operation 0 (DepthwiseConv2D): stride below 1"},
};

TEST(ReferenceRun, RefusesBrokenDescriptionsNamingTheOperation) {
    for (const BrokenCase& row : kBrokenCases) {
        // A new network for each row, so that operation and tensor indices start again at 0 as the
        // messages expect.
        vyrtest::CraftedNetwork network;
        row.build(network);
        const network::NetworkDescription& description = network.Description();
        try {
            // The input is made from the network itself, after it has been built, so that its
            // shape fits and the refusal comes from the description.
            vyrtest::RunReferenceNetwork(description, network.RandomInput(1.0));
            // Reached when nothing was thrown. It records a failure without leaving the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << row.name << ": no refusal";
        } catch (const std::invalid_argument& error) {
            // Wrapping the text in std::string makes this a comparison of characters rather than
            // of pointers.
            EXPECT_EQ(std::string(error.what()), row.message) << row.name;
        }
    }
}

TEST(ReferenceRun, RefusesAnInputOfTheWrongShape) {
    vyrtest::CraftedNetwork network;
    // The description is valid, so the refusal can come from the input alone: 2 channels where 3
    // are declared.
    network.Relu(network.Input(4, 4, 3));
    EXPECT_THROW(vyrtest::RunReferenceNetwork(network.Description(), RefTensor(4, 4, 2)), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures and the models
// ---------------------------------------------------------------------------------------------

std::string Sample(const char* name) { return std::string(VYR_OPENCV_SAMPLES) + "/" + name; }

TEST(ReferencePicture, MessiIsRgbInUnitRangeWithGrassAtTheBottom) {
    std::string error;
    const RefTensor picture = vyrtest::LoadModelInput(Sample("messi5.jpg"), 144, 256, error);
    // The loader reports trouble through an empty tensor and the error text, and the checks below
    // need pixels to read.
    ASSERT_FALSE(picture.Empty()) << error;
    ASSERT_EQ(picture.height, 144);
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.channels, 3);
    // Written as two conditions that must both hold, which also rejects NaN.
    for (double value : picture.values) ASSERT_TRUE(value >= 0.0 && value <= 1.0) << value;
    // The pitch fills the bottom of the picture: green above red and blue there, and greener
    // than the crowd at the top. A picture upside down or in BGR fails one of these.
    const auto meanOfRows = [&](int first, int last, int channel) {
        // Averages one channel over the rows from first up to but not including last. Eight rows
        // of 256 pixels make 2048 values, enough to even out single blades of grass and faces.
        double sum = 0.0;
        for (int y = first; y < last; ++y)
            for (int x = 0; x < picture.width; ++x) sum += picture.At(y, x, channel);
        return sum / ((last - first) * picture.width);
    };
    const int bottom = picture.height - 8;
    // The margin of 0.1 is a tenth of the unit range, so a nearly grey picture does not pass by
    // chance.
    EXPECT_GT(meanOfRows(bottom, picture.height, 1), meanOfRows(bottom, picture.height, 0) + 0.1);
    EXPECT_GT(meanOfRows(bottom, picture.height, 1), meanOfRows(bottom, picture.height, 2) + 0.1);
    EXPECT_GT(meanOfRows(bottom, picture.height, 1), meanOfRows(0, 8, 1) + 0.1);
}

TEST(ReferencePicture, GreyBasketballHasEqualChannels) {
    std::string error;
    const RefTensor picture = vyrtest::LoadModelInput(Sample("basketball1.png"), 256, 256, error);
    ASSERT_FALSE(picture.Empty()) << error;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Exact equality is meant: a grey picture has the same value in all three channels,
            // and they must go through the same resizing. Comparing 0 with 1 and 0 with 2 covers
            // the third pair as well.
            ASSERT_EQ(picture.At(y, x, 0), picture.At(y, x, 1));
            ASSERT_EQ(picture.At(y, x, 0), picture.At(y, x, 2));
        }
}

TEST(ReferencePicture, AMissingPictureSaysSo) {
    std::string error;
    EXPECT_TRUE(vyrtest::LoadModelInput(Sample("no-such-picture.png"), 16, 16, error).Empty());
    // Only part of the text is looked for, because the folder in front of the file name depends on
    // the build.
    EXPECT_NE(error.find("no-such-picture.png is missing"), std::string::npos) << error;
}

// The person's torso and the four corners of messi5.jpg, as fractions of the picture's width and
// height (the model input stretches the whole picture, so fractions hold). Measured: 0.955 over
// the torso with either model, below 1e-4 in the corners but for the general model's 0.075 in the
// bottom-right one, which holds the broadcaster's logo; hence above 0.9 and below 0.15.
struct Box {
    const char* name;
    // Fractions from 0 to 1 with y growing downwards, so one box serves every model input size.
    double left, top, right, bottom;
};

const Box kTorso{"torso", 0.36, 0.36, 0.52, 0.62};
const Box kCorners[] = {
    {"bottom-left corner (pitch)", 0.0, 0.85, 0.1, 1.0},
    {"bottom-right corner (pitch and logo)", 0.9, 0.85, 1.0, 1.0},
    {"top-left corner (crowd, out of focus)", 0.0, 0.0, 0.1, 0.15},
    {"top-right corner (crowd, out of focus)", 0.9, 0.0, 1.0, 0.15},
};

double MeanOver(const RefTensor& probability, const Box& box) {
    // Fractions are truncated to pixels and the far edges are exclusive. On a 256x256 plane the
    // torso covers rows 92 to 157 and columns 92 to 132, while an edge at 1.0 becomes the full
    // size and stays in bounds.
    const int top = static_cast<int>(box.top * probability.height);
    const int bottom = static_cast<int>(box.bottom * probability.height);
    const int left = static_cast<int>(box.left * probability.width);
    const int right = static_cast<int>(box.right * probability.width);
    double sum = 0.0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) sum += probability.At(y, x, 0);
    // The box must cover at least one pixel. An empty one would give 0 / 0, a NaN, which fails
    // both the lower and the upper limit in the test below.
    return sum / ((bottom - top) * (right - left));
}

struct ModelCase {
    const char* name;
    // A function rather than the description itself, so the table does not ask for a network until
    // the test calls it.
    const network::NetworkDescription& (*network)();
};

const ModelCase kModels[] = {
    {"general", network::GeneralSegmentationNetwork},
    {"landscape", network::LandscapeSegmentationNetwork},
};

TEST(ReferenceModels, FindTheFootballerAndNotThePitch) {
    for (const ModelCase& model : kModels) {
        SCOPED_TRACE(model.name);
        const network::NetworkDescription& description = model.network();
        // The picture is loaded at the size this description declares for its input, so models of
        // different sizes share the test.
        const network::PlaneShape inputShape = network::ShapeOf(description.Tensor(description.input));
        std::string error;
        const RefTensor picture = vyrtest::LoadModelInput(Sample("messi5.jpg"), inputShape.height, inputShape.width,
                                                          error);
        ASSERT_FALSE(picture.Empty()) << error;
        // The run returns a temporary vector of all tensors, so the output has to be copied out of
        // it. Binding a reference to the element would leave it dangling after this statement.
        const RefTensor probability = vyrtest::RunReferenceNetwork(description, picture)[description.output];
        // MeanOver reads channel 0, so the output must be a single probability plane.
        ASSERT_EQ(probability.channels, 1);
        const double torso = MeanOver(probability, kTorso);
        // No newline yet: the corner values are added to the same line in the loop, and the line
        // is closed after it.
        std::printf("[ model    ] %s on messi5: mean probability %.4f over the torso", model.name, torso);
        // EXPECT rather than ASSERT, so that a poor torso still leaves the corners measured and
        // printed.
        EXPECT_GT(torso, 0.9);
        for (const Box& corner : kCorners) {
            const double mean = MeanOver(probability, corner);
            std::printf(", %.4f %s", mean, corner.name);
            EXPECT_LT(mean, 0.15) << corner.name;
        }
        std::printf("\n");
    }
}

}  // namespace
