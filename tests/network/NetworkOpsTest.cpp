// The GPU runner against the double-precision reference: every kind of operation on crafted
// descriptions (odd plane sizes, channel counts that leave a slice part-filled, strides 1 and 2,
// kernels 1, 3 and 5, SAME and VALID, broadcasting from either side; the pose model's PAD in
// front of a VALID convolution, max pools and 2x2 heads with two outputs), chains the runner
// folds into one pass (activations, residual additions, channel gates, a PAD into the
// convolution's padding), both segmentation models end to end on two pictures, and the
// descriptions the runner must refuse.
//
// Index
// [SECTION] Comparison
// [SECTION] Single operations and fused chains
// [SECTION] Whole models
// [SECTION] Refusals
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ReferenceNetwork.h"
#include "network/runtime/NetworkRunner.h"

namespace {

using network::Activation;
using network::OpKind;
using network::Padding;
using vyrtest::CraftedNetwork;
using vyrtest::RefTensor;

// ---------------------------------------------------------------------------------------------
// [SECTION] Comparison
// ---------------------------------------------------------------------------------------------

// The runner holds no GL object past Release(), and its destructor makes no GL call: a test that
// stops early still hands everything back while the context is current.
class ReleasedAtExit {
public:
    explicit ReleasedAtExit(network::NetworkRunner& runner) : runner(runner) {}
    ~ReleasedAtExit() { runner.Release(); }
    ReleasedAtExit(const ReleasedAtExit&) = delete;
    ReleasedAtExit& operator=(const ReleasedAtExit&) = delete;

private:
    network::NetworkRunner& runner;
};

struct Difference {
    double maxAbsolute = 0.0;
    double meanAbsolute = 0.0;
    double worstExcess = 0.0;  // largest |gpu - reference| / allowed; above 1 fails
    std::size_t worstIndex = 0;
};

// Allowed error of one value: `absolute` + `relative` * |reference|.
Difference Compare(const RefTensor& expected, const std::vector<float>& actual, double relative, double absolute) {
    Difference d;
    for (std::size_t i = 0; i < expected.values.size(); ++i) {
        const double error = std::fabs(actual[i] - expected.values[i]);
        const double excess = error / (absolute + relative * std::fabs(expected.values[i]));
        d.maxAbsolute = std::max(d.maxAbsolute, error);
        d.meanAbsolute += error;
        // NaN from the GPU must fail too.
        if (!(excess <= d.worstExcess)) {
            d.worstExcess = std::isnan(excess) ? 1e30 : excess;
            d.worstIndex = i;
        }
    }
    if (!expected.values.empty()) d.meanAbsolute /= static_cast<double>(expected.values.size());
    return d;
}

std::string Location(const RefTensor& tensor, std::size_t index) {
    const std::size_t c = index % tensor.channels;
    const std::size_t x = (index / tensor.channels) % tensor.width;
    const std::size_t y = index / tensor.channels / tensor.width;
    return "(" + std::to_string(y) + ", " + std::to_string(x) + ", " + std::to_string(c) + ")";
}

std::string Scientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Single operations and fused chains
// ---------------------------------------------------------------------------------------------

// One operation's result in float32 against double. Weights and inputs are the same numbers on
// both sides (halves, and inputs rounded to float), so the difference is the GPU's float
// arithmetic alone: each product and sum rounds at 2^-24 relative (6e-8), and the longest sum
// here (a 5x5 kernel over 13 channels, 325 terms with a bias) can gather a few hundred of those
// roundings on partial sums of up to about 10, i.e. a few 1e-5 at worst; a typical result sees
// far less. exp in the logistic and the resize's float coordinates add about 1e-6. So: 1e-4 of
// the value plus 2e-5, a margin of several times the worst plausible rounding that a wrong tap,
// weight, padding or channel (errors of order 0.1 and more) cannot hide in. Measured on Mesa's
// llvmpipe: at most 2e-6 apart, a thirtieth of what is allowed (the downsizing resize).
constexpr double kOpRelative = 1e-4;
constexpr double kOpAbsolute = 2e-5;

struct OpCase {
    const char* name;  // a test name: letters, digits and underscores
    void (*build)(CraftedNetwork& network);
    double inputRange;  // inputs uniform in +-range
};

// The squeeze-and-excitation gate of the model's blocks: pool, 1x1 down with Relu, 1x1 up with
// Logistic; answers the [1, 1, 1, C] gate of `plane`.
int Gate(CraftedNetwork& n, int plane) {
    const int channels = n.Shape(plane).channels;
    const int squeezed = n.Relu(n.Conv(n.Pool(plane), std::max(channels / 2, 1), 1, 1, Padding::Valid));
    return n.Logistic(n.Conv(squeezed, channels, 1, 1, Padding::Valid));
}

const Padding kSame = Padding::Same;
const Padding kValid = Padding::Valid;

const OpCase kOpCases[] = {
    // Convolutions.
    {"Conv1x1_7x5x3_to5", [](CraftedNetwork& n) { n.Conv(n.Input(7, 5, 3), 5, 1, 1, kSame); }, 1.5},
    {"Conv3x3Stride2Same_9x13x3_to16", [](CraftedNetwork& n) { n.Conv(n.Input(9, 13, 3), 16, 3, 2, kSame); }, 1.5},
    {"Conv3x3Stride2Same_EvenSize_8x10x5_to6",
     [](CraftedNetwork& n) { n.Conv(n.Input(8, 10, 5), 6, 3, 2, kSame); }, 1.5},
    {"Conv5x5Stride1Same_7x5x6_to13", [](CraftedNetwork& n) { n.Conv(n.Input(7, 5, 6), 13, 5, 1, kSame); }, 1.5},
    {"Conv5x5Stride2Same_9x13x13_to3", [](CraftedNetwork& n) { n.Conv(n.Input(9, 13, 13), 3, 5, 2, kSame); }, 1.5},
    {"Conv3x3Stride1Valid_9x13x5_to6", [](CraftedNetwork& n) { n.Conv(n.Input(9, 13, 5), 6, 3, 1, kValid); }, 1.5},
    {"Conv5x5Stride2Valid_11x9x3_to5", [](CraftedNetwork& n) { n.Conv(n.Input(11, 9, 3), 5, 5, 2, kValid); }, 1.5},
    {"Conv1x1Stride2Same_9x13x6_to5", [](CraftedNetwork& n) { n.Conv(n.Input(9, 13, 6), 5, 1, 2, kSame); }, 1.5},
    {"Conv3x3StrideAcrossOnly_7x9x5_to3",
     [](CraftedNetwork& n) { n.ConvStrides(n.Input(7, 9, 5), 3, 3, 1, 2, kSame); }, 1.5},
    {"Conv3x3FusedRelu_7x5x5_to6",
     [](CraftedNetwork& n) { n.Conv(n.Input(7, 5, 5), 6, 3, 1, kSame, Activation::Relu); }, 1.5},
    {"Conv3x3FusedRelu6_7x5x5_to6",
     [](CraftedNetwork& n) { n.Conv(n.Input(7, 5, 5), 6, 3, 1, kSame, Activation::Relu6, 6.0); }, 1.5},
    // Depthwise convolutions.
    {"Depthwise3x3Stride1Same_7x5x5", [](CraftedNetwork& n) { n.Depthwise(n.Input(7, 5, 5), 3, 1, kSame); }, 1.5},
    {"Depthwise3x3Stride2Same_9x13x6", [](CraftedNetwork& n) { n.Depthwise(n.Input(9, 13, 6), 3, 2, kSame); }, 1.5},
    {"Depthwise3x3Stride2Same_EvenSize_8x10x13",
     [](CraftedNetwork& n) { n.Depthwise(n.Input(8, 10, 13), 3, 2, kSame); }, 1.5},
    {"Depthwise5x5Stride2Same_9x13x13",
     [](CraftedNetwork& n) { n.Depthwise(n.Input(9, 13, 13), 5, 2, kSame); }, 1.5},
    {"Depthwise5x5Stride1Valid_9x7x3", [](CraftedNetwork& n) { n.Depthwise(n.Input(9, 7, 3), 5, 1, kValid); }, 1.5},
    {"Depthwise5x5FusedRelu6_7x5x6",
     [](CraftedNetwork& n) { n.Depthwise(n.Input(7, 5, 6), 5, 1, kSame, Activation::Relu6, 6.0); }, 1.5},
    // Transposed convolution (2x2, stride 2).
    {"TransposeConv_5x7x13_to1", [](CraftedNetwork& n) { n.TransposeConv(n.Input(5, 7, 13), 1); }, 1.5},
    {"TransposeConv_4x3x6_to5", [](CraftedNetwork& n) { n.TransposeConv(n.Input(4, 3, 6), 5); }, 1.5},
    // Pool and resize.
    {"GlobalAveragePool_7x5x6", [](CraftedNetwork& n) { n.Pool(n.Input(7, 5, 6)); }, 1.5},
    {"GlobalAveragePool_9x13x13", [](CraftedNetwork& n) { n.Pool(n.Input(9, 13, 13)); }, 1.5},
    {"ResizeHalfPixel_5x7x6_to10x14", [](CraftedNetwork& n) { n.Resize(n.Input(5, 7, 6), 10, 14, false, true); }, 1.5},
    {"ResizeHalfPixel_9x16x5_to18x32",
     [](CraftedNetwork& n) { n.Resize(n.Input(9, 16, 5), 18, 32, false, true); }, 1.5},
    {"ResizeHalfPixelDown_9x13x3_to5x7", [](CraftedNetwork& n) { n.Resize(n.Input(9, 13, 3), 5, 7, false, true); },
     1.5},
    {"ResizeAlignCorners_5x7x3_to9x13", [](CraftedNetwork& n) { n.Resize(n.Input(5, 7, 3), 9, 13, true, false); },
     1.5},
    {"ResizeLegacy_4x5x5_to7x9", [](CraftedNetwork& n) { n.Resize(n.Input(4, 5, 5), 7, 9, false, false); }, 1.5},
    // Elementwise.
    {"AddSameShape_InputToItself_7x5x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 5);
         n.Add(x, x);
     },
     1.5},
    {"AddPlanePlusVector_9x13x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 6);
         n.Add(x, n.Pool(n.Relu(x)));
     },
     1.5},
    {"AddVectorPlusPlane_9x13x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 6);
         n.Add(n.Pool(n.Relu(x)), x);
     },
     1.5},
    {"AddFusedRelu_7x5x13",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 13);
         n.Add(x, n.Pool(x), Activation::Relu);
     },
     1.5},
    {"MulPlaneTimesVector_7x5x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 5);
         n.Mul(x, n.Pool(n.Relu(x)));
     },
     1.5},
    {"MulVectorTimesPlane_7x5x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 5);
         n.Mul(n.Pool(n.Relu(x)), x);
     },
     1.5},
    {"MulSameShapeFusedRelu6_9x13x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 6);
         n.Mul(x, x, Activation::Relu6);
     },
     3.0},
    // Pointwise.
    {"Relu_7x5x5", [](CraftedNetwork& n) { n.Relu(n.Input(7, 5, 5)); }, 1.5},
    {"HardSwish_9x13x6", [](CraftedNetwork& n) { n.HardSwish(n.Input(9, 13, 6)); }, 5.0},
    {"Logistic_7x5x13", [](CraftedNetwork& n) { n.Logistic(n.Input(7, 5, 13)); }, 8.0},
    // An activation folded into the pass that computes its input.
    {"ConvThenRelu_9x13x5_to6",
     [](CraftedNetwork& n) { n.Relu(n.Conv(n.Input(9, 13, 5), 6, 3, 2, kSame, Activation::None, 2.0)); }, 1.5},
    {"ConvThenHardSwish_9x13x3_to13",
     [](CraftedNetwork& n) { n.HardSwish(n.Conv(n.Input(9, 13, 3), 13, 3, 2, kSame, Activation::None, 3.0)); }, 1.5},
    {"ConvThenLogistic_7x5x6_to5",
     [](CraftedNetwork& n) { n.Logistic(n.Conv(n.Input(7, 5, 6), 5, 1, 1, kSame, Activation::None, 3.0)); }, 1.5},
    {"DepthwiseThenHardSwish_9x13x6",
     [](CraftedNetwork& n) { n.HardSwish(n.Depthwise(n.Input(9, 13, 6), 5, 2, kSame, Activation::None, 3.0)); },
     1.5},
    {"DepthwiseThenRelu_7x5x13", [](CraftedNetwork& n) { n.Relu(n.Depthwise(n.Input(7, 5, 13), 3, 1, kSame)); },
     1.5},
    {"TransposeConvThenLogistic_5x7x6_to1",
     [](CraftedNetwork& n) { n.Logistic(n.TransposeConv(n.Input(5, 7, 6), 1)); }, 1.5},
    // A residual addition folded into the convolution that feeds it.
    {"ConvPlusSkip_7x5x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 5);
         n.Add(n.Conv(x, 5, 1, 1, kSame), x);
     },
     1.5},
    {"SkipPlusConv_9x13x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 6);
         n.Add(x, n.Conv(x, 6, 3, 1, kSame));
     },
     1.5},
    {"ConvHardSwishPlusSkipFusedRelu6_7x5x13",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 13);
         n.Add(n.HardSwish(n.Conv(x, 13, 3, 1, kSame, Activation::None, 4.0)), x, Activation::Relu6);
     },
     3.0},
    {"ResidualOfTwoConvolutions_9x13x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 5);
         const int first = n.Conv(x, 6, 1, 1, kSame);
         const int second = n.Conv(x, 6, 3, 1, kSame);
         n.Add(first, second);
     },
     1.5},
    {"ConvResultReadTwice_7x5x6",
     [](CraftedNetwork& n) {
         const int conv = n.Conv(n.Input(7, 5, 6), 6, 3, 1, kSame);
         n.Add(conv, n.Relu(conv));
     },
     1.5},
    // Channel gates, folded into the pass that reads them where it can be.
    {"GateIntoConv_9x13x6",
     [](CraftedNetwork& n) {
         const int h = n.HardSwish(n.Depthwise(n.Input(9, 13, 6), 3, 1, kSame, Activation::None, 3.0));
         n.Conv(n.Mul(h, Gate(n, h)), 5, 1, 1, kSame);
     },
     1.5},
    {"GateFirstIntoConv_9x13x6",
     [](CraftedNetwork& n) {
         const int h = n.HardSwish(n.Depthwise(n.Input(9, 13, 6), 3, 1, kSame, Activation::None, 3.0));
         n.Conv(n.Mul(Gate(n, h), h), 5, 3, 1, kSame);
     },
     1.5},
    {"GateIntoResize_5x7x13",
     [](CraftedNetwork& n) {
         const int x = n.Relu(n.Input(5, 7, 13));
         n.Resize(n.Mul(x, Gate(n, x)), 10, 14, false, true);
     },
     1.5},
    {"GateIntoAdd_7x5x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 6);
         const int a = n.Conv(x, 6, 3, 1, kSame);
         const int b = n.Conv(x, 6, 1, 1, kSame);
         n.Add(n.Mul(a, Gate(n, a)), b);
     },
     1.5},
    {"GateIntoAddSecond_7x5x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 6);
         const int a = n.Conv(x, 6, 3, 1, kSame);
         const int b = n.Conv(x, 6, 1, 1, kSame);
         n.Add(b, n.Mul(Gate(n, a), a));
     },
     1.5},
    {"GatedPlaneReadTwice_7x5x5",
     [](CraftedNetwork& n) {
         const int x = n.Input(7, 5, 5);
         const int gated = n.Mul(x, Gate(n, x));
         n.Add(gated, gated);
     },
     1.5},
    {"GateIntoDepthwise_9x13x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(9, 13, 6);
         n.Depthwise(n.Mul(x, Gate(n, x)), 3, 1, kSame);
     },
     1.5},
    // Zeros padded in front of a VALID convolution of stride 2, as the pose model pads: folded into
    // the convolution, they must land on both sides alike (SAME would put an even plane's zero
    // after only, and a 5x5 kernel's odd one after).
    {"PadThenConv3x3Stride2Valid_8x13x5_to6",
     [](CraftedNetwork& n) { n.Conv(n.Pad(n.Input(8, 13, 5), 1, 1, 1, 1), 6, 3, 2, kValid, Activation::Relu6, 3.0); },
     1.5},
    {"PadThenDepthwise3x3Stride2Valid_10x9x6",
     [](CraftedNetwork& n) { n.Depthwise(n.Pad(n.Input(10, 9, 6), 1, 1, 1, 1), 3, 2, kValid); }, 1.5},
    {"Pad2ThenDepthwise5x5Stride2Valid_12x11x13",
     [](CraftedNetwork& n) { n.Depthwise(n.Pad(n.Input(12, 11, 13), 2, 2, 2, 2), 5, 2, kValid); }, 1.5},
    {"PadUnevenThenConv3x3Valid_7x6x3_to5",
     [](CraftedNetwork& n) { n.Conv(n.Pad(n.Input(7, 6, 3), 1, 2, 0, 1), 5, 3, 1, kValid); }, 1.5},
    {"ConvThenPadThenDepthwiseStride2_9x8x5",
     [](CraftedNetwork& n) {
         const int x = n.Conv(n.Input(9, 8, 5), 6, 1, 1, kValid, Activation::Relu6, 3.0);
         n.HardSwish(n.Depthwise(n.Pad(x, 2, 2, 2, 2), 5, 2, kValid));
     },
     1.5},
    // Max pools, and the pose model's down-sampling block: a max pool of the block's input added
    // to the strided convolutions' result, Relu6 fused.
    {"MaxPool2x2Stride2Valid_8x10x6", [](CraftedNetwork& n) { n.MaxPool(n.Input(8, 10, 6), 2, 2, kValid); }, 1.5},
    {"MaxPool2x2Stride2Valid_OddSize_9x7x5", [](CraftedNetwork& n) { n.MaxPool(n.Input(9, 7, 5), 2, 2, kValid); },
     1.5},
    {"MaxPool2x2Stride2Same_9x7x5", [](CraftedNetwork& n) { n.MaxPool(n.Input(9, 7, 5), 2, 2, kSame); }, 1.5},
    {"MaxPool3x3Stride1Same_7x5x13", [](CraftedNetwork& n) { n.MaxPool(n.Input(7, 5, 13), 3, 1, kSame); }, 1.5},
    {"MaxPoolPlusStridedConvFusedRelu6_8x8x6",
     [](CraftedNetwork& n) {
         const int x = n.Input(8, 8, 6);
         const int down = n.Conv(n.Depthwise(x, 3, 2, kSame, Activation::None, 2.0), 6, 1, 1, kValid);
         n.Add(n.MaxPool(x, 2, 2, kValid), down, Activation::Relu6);
     },
     3.0},
    // The pose model's heads: 2x2 VALID convolutions of a 2x2 plane into [1, 1, 1, C], two of
    // them read as outputs (landmarks, and a flag through its Logistic).
    {"HeadConv2x2Valid_2x2x13_to11", [](CraftedNetwork& n) { n.Conv(n.Input(2, 2, 13), 11, 2, 1, kValid); }, 1.5},
    {"TwoHeadsLandmarksAndFlag_2x2x13",
     [](CraftedNetwork& n) {
         const int x = n.Relu(n.Input(2, 2, 13));
         const int landmarks = n.Conv(x, 11, 2, 1, kValid);
         const int flag = n.Logistic(n.Conv(x, 1, 2, 1, kValid, Activation::None, 3.0));
         n.MarkOutput(landmarks);
         n.MarkOutput(flag);
     },
     1.5},
    // The model's decoder: upsample, 1x1, gated skip, then a depthwise refinement with its own skip.
    {"DecoderBlock_10x14x5",
     [](CraftedNetwork& n) {
         const int skip = n.Input(10, 14, 5);
         const int low = n.Conv(skip, 6, 3, 2, kSame);
         const int up = n.Conv(n.Resize(low, 10, 14, false, true), 5, 1, 1, kValid);
         const int joined = n.Add(skip, up);
         const int mixed = n.Add(n.Mul(skip, Gate(n, joined)), up);
         const int refined = n.Relu(n.Conv(mixed, 5, 1, 1, kValid));
         const int out = n.Add(refined, n.Relu(n.Depthwise(refined, 3, 1, kSame)));
         n.Logistic(n.TransposeConv(out, 1));
     },
     1.5},
};

void PrintTo(const OpCase& row, std::ostream* out) { *out << row.name; }

class NetworkOps : public vyrtest::GlTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(NetworkOps, MatchesTheReference) {
    const OpCase& row = GetParam();
    CraftedNetwork network;
    row.build(network);
    const network::NetworkDescription& description = network.Description();
    const RefTensor input = network.RandomInput(row.inputRange);
    const std::vector<RefTensor> expected = vyrtest::RunReferenceNetwork(description, input);

    network::NetworkRunner runner;
    ReleasedAtExit release(runner);
    ASSERT_TRUE(runner.Initialise(description)) << runner.Error();
    network::UploadTensor(runner.Input(), vyrtest::ToFloats(input));
    runner.Run();

    // The output, and every activation a pass wrote on the way (the header promises those hold
    // their values after Run(); the ones folded into a pass have no texture).
    for (int k = 0; k < description.outputCount; ++k) ASSERT_TRUE(runner.Output(k).Exists());
    int compared = 0;
    Difference worst;
    for (int t = 0; t < description.tensorCount; ++t) {
        if (t == description.input || !runner.Activation(t).Exists()) continue;
        const std::vector<float> actual = network::ReadTensor(runner.Activation(t));
        ASSERT_EQ(actual.size(), expected[t].values.size()) << "tensor " << t;
        const Difference d = Compare(expected[t], actual, kOpRelative, kOpAbsolute);
        EXPECT_LE(d.worstExcess, 1.0) << "tensor " << t << (t == description.output ? " (the output)" : "")
                                      << " at " << Location(expected[t], d.worstIndex) << ": GPU "
                                      << actual[d.worstIndex] << ", reference " << expected[t].values[d.worstIndex]
                                      << " (max abs diff " << d.maxAbsolute << ")";
        worst.maxAbsolute = std::max(worst.maxAbsolute, d.maxAbsolute);
        worst.worstExcess = std::max(worst.worstExcess, d.worstExcess);
        ++compared;
    }
    RecordProperty("passes", runner.PassCount());
    RecordProperty("activationsCompared", compared);
    RecordProperty("maxAbsoluteDifference", Scientific(worst.maxAbsolute));
    RecordProperty("shareOfTolerance", Scientific(worst.worstExcess));
}

INSTANTIATE_TEST_SUITE_P(Crafted, NetworkOps, ::testing::ValuesIn(kOpCases),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// [SECTION] Whole models
// ---------------------------------------------------------------------------------------------

// The person probability after the whole network, GPU against reference. Each of the 74 passes
// rounds its sums to float (relative 6e-8 per step) and hands them on, so the logits before the
// final Logistic carry an error that grows with depth and with the activations' magnitudes (some
// run into the tens); the Logistic's slope (at most 1/4) shrinks it, and it shows only where the
// probability is near 0.5, on the person's outline. Measured on Mesa's llvmpipe: at most 4.4e-5
// (the general model on messi5) and 1.5e-7 on average over the picture. Bounds: 2e-4 at worst
// and 2e-6 on average, margins of four and ten over those for another GPU's rounding (fused
// multiply-adds, another exp), while a wrong tap, weight order or padding anywhere in the network
// moves some probabilities by tenths (the final transposed convolution reading [o, kx, ky, i]
// instead of [o, ky, kx, i]: 0.9 at worst; SAME's larger half put before: 1).
constexpr double kModelMaxAbsolute = 2e-4;
constexpr double kModelMeanAbsolute = 2e-6;

struct ModelCase {
    const char* name;
    const network::NetworkDescription& (*network)();
    const char* picture;
};

const ModelCase kModelCases[] = {
    {"General_Messi", network::GeneralSegmentationNetwork, "messi5.jpg"},
    {"General_Basketball", network::GeneralSegmentationNetwork, "basketball1.png"},
    {"Landscape_Messi", network::LandscapeSegmentationNetwork, "messi5.jpg"},
    {"Landscape_Basketball", network::LandscapeSegmentationNetwork, "basketball1.png"},
};

void PrintTo(const ModelCase& row, std::ostream* out) { *out << row.name; }

class NetworkModels : public vyrtest::GlTest, public ::testing::WithParamInterface<ModelCase> {};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST_P(NetworkModels, ProbabilityMatchesTheReference) {
    const ModelCase& row = GetParam();
    const network::NetworkDescription& description = row.network();
    const network::PlaneShape shape = network::ShapeOf(description.Tensor(description.input));
    std::string error;
    const RefTensor input = vyrtest::LoadModelInput(std::string(VYR_OPENCV_SAMPLES) + "/" + row.picture, shape.height,
                                                    shape.width, error);
    ASSERT_FALSE(input.Empty()) << error;

    auto start = std::chrono::steady_clock::now();
    const std::vector<RefTensor> expected = vyrtest::RunReferenceNetwork(description, input);
    const double referenceSeconds = Seconds(start);

    network::NetworkRunner runner;
    ReleasedAtExit release(runner);
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.Initialise(description)) << runner.Error();
    const double initialiseSeconds = Seconds(start);
    network::UploadTensor(runner.Input(), vyrtest::ToFloats(input));
    start = std::chrono::steady_clock::now();
    runner.Run();
    const std::vector<float> probability = network::ReadTensor(runner.Output());
    const double runSeconds = Seconds(start);
    const RefTensor& reference = expected[description.output];
    ASSERT_EQ(probability.size(), reference.values.size());

    const Difference d = Compare(reference, probability, 0.0, kModelMaxAbsolute);
    std::printf("[ measured ] %s: max abs diff %.3g, mean %.3g; reference %.2f s, Initialise %.2f s, Run and read "
                "%.2f s, %d passes\n",
                row.name, d.maxAbsolute, d.meanAbsolute, referenceSeconds, initialiseSeconds, runSeconds,
                runner.PassCount());
    EXPECT_LE(d.maxAbsolute, kModelMaxAbsolute) << "at " << Location(reference, d.worstIndex) << ": GPU "
                                                << probability[d.worstIndex] << ", reference "
                                                << reference.values[d.worstIndex];
    EXPECT_LE(d.meanAbsolute, kModelMeanAbsolute);

    // A second run over the same input gives the same bits: nothing carries over between runs.
    runner.Run();
    EXPECT_TRUE(network::ReadTensor(runner.Output()) == probability);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NetworkModels, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// [SECTION] Refusals
// ---------------------------------------------------------------------------------------------

// Descriptions the runner cannot run, each with the reason it must give.
struct RefusalCase {
    const char* name;
    void (*build)(CraftedNetwork& network);
    const char* error;
};

network::OperationDescription ConvolutionOp(OpKind kind, int input, int weights, int bias, int output, int stride) {
    network::OperationDescription op{};
    op.kind = kind;
    op.inputs[0] = input;
    op.inputs[1] = weights;
    op.inputs[2] = bias;
    op.output = output;
    op.padding = Padding::Same;
    op.strideWidth = op.strideHeight = stride;
    op.activation = Activation::None;
    return op;
}

const RefusalCase kRefusalCases[] = {
    {"a stride of zero",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         n.AddOperation(ConvolutionOp(OpKind::Conv2D, x, n.NewRandomConstant({4, 3, 3, 3}, 0.5),
                                      n.NewRandomConstant({4}, 0.5), n.NewActivation(5, 5, 4), 0));
     },
     "operation 0: stride below 1"},
    {"weights that are an activation, not a constant",
     [](CraftedNetwork& n) {
         const int x = n.Input(3, 3, 3);
         const int notConstant = n.Relu(x);  // [1, 3, 3, 3], written before the convolution reads it
         n.AddOperation(ConvolutionOp(OpKind::Conv2D, x, notConstant, n.NewRandomConstant({1}, 0.5),
                                      n.NewActivation(3, 3, 1), 1));
     },
     "operation 1: a convolution needs constant weights and bias"},
    {"an operand nothing writes",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         n.Add(x, n.NewActivation(5, 5, 3));
     },
     "operation 0: reads a tensor no earlier operation writes"},
    {"a constant past the end of the values",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         const int weights = n.NewRandomConstant({4, 1, 1, 3}, 0.5);
         const int bias = n.NewRandomConstant({4}, 0.5);
         n.TensorAt(bias).halfOffset = 14;  // the values hold 12 + 4 halves: 14 + 4 runs past them
         n.AddOperation(ConvolutionOp(OpKind::Conv2D, x, weights, bias, n.NewActivation(5, 5, 4), 1));
     },
     "operation 0: constant past the end of the network's values"},
    {"weights for other channels",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         n.AddOperation(ConvolutionOp(OpKind::Conv2D, x, n.NewRandomConstant({4, 3, 3, 5}, 0.5),
                                      n.NewRandomConstant({4}, 0.5), n.NewActivation(5, 5, 4), 1));
     },
     "operation 0: weights that do not match the input and output channels"},
    {"an output that SAME with stride 2 cannot give",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         n.AddOperation(ConvolutionOp(OpKind::Conv2D, x, n.NewRandomConstant({4, 3, 3, 3}, 0.5),
                                      n.NewRandomConstant({4}, 0.5), n.NewActivation(2, 2, 4), 2));
     },
     "operation 0: output size does not follow from the input, kernel, stride and padding"},
    {"a transposed 3x3 kernel of stride 2",
     [](CraftedNetwork& n) {
         const int x = n.Input(4, 4, 3);
         n.AddOperation(ConvolutionOp(OpKind::TransposeConv2DBias, x, n.NewRandomConstant({2, 3, 3, 3}, 0.5),
                                      n.NewRandomConstant({2}, 0.5), n.NewActivation(8, 8, 2), 2));
     },
     "operation 0: transposed convolution other than a kernel the size of its stride"},
    {"a Pad nothing takes in",
     [](CraftedNetwork& n) { n.Relu(n.Pad(n.Input(5, 5, 3), 1, 1, 1, 1)); },
     "operation 0: a Pad that no VALID convolution alone reads"},
    {"a Pad in front of a SAME convolution",
     [](CraftedNetwork& n) { n.Conv(n.Pad(n.Input(5, 5, 3), 1, 1, 1, 1), 4, 3, 2, Padding::Same); },
     "operation 0: a Pad that no VALID convolution alone reads"},
    {"operands that do not broadcast",
     [](CraftedNetwork& n) {
         const int x = n.Input(5, 5, 3);
         n.Add(x, n.Conv(x, 3, 3, 2, Padding::Same));
     },
     "operation 1: operands of shapes that do not broadcast"},
};

class NetworkRefusals : public vyrtest::GlTest {};

TEST_F(NetworkRefusals, InitialiseRefusesWithTheReasonAndLeavesNothingBehind) {
    for (const RefusalCase& row : kRefusalCases) {
        SCOPED_TRACE(row.name);
        CraftedNetwork network;
        row.build(network);
        const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
        network::NetworkRunner runner;
        ReleasedAtExit release(runner);
        EXPECT_FALSE(runner.Initialise(network.Description()));
        EXPECT_FALSE(runner.IsReady());
        EXPECT_EQ(runner.Error(), row.error);
        EXPECT_EQ(vyrtest::CountGlObjects(), before);
    }
}

TEST_F(NetworkRefusals, ARefusalAfterASuccessReleasesTheEarlierNetwork) {
    CraftedNetwork good;
    good.Relu(good.Conv(good.Input(5, 5, 3), 4, 3, 1, Padding::Same));
    CraftedNetwork bad;
    kRefusalCases[0].build(bad);
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    network::NetworkRunner runner;
    ReleasedAtExit release(runner);
    ASSERT_TRUE(runner.Initialise(good.Description())) << runner.Error();
    EXPECT_FALSE(runner.Initialise(bad.Description()));
    EXPECT_EQ(runner.Error(), kRefusalCases[0].error);
    EXPECT_EQ(vyrtest::CountGlObjects(), before);
}

}  // namespace
