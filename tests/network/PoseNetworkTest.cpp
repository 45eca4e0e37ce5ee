// The whole pose landmark network on the GPU against a float64 evaluation of the .tflite file
// itself (tests/network/reference/tflite_float64.py, written from the model format's operator
// definitions, not from the generator's description), on square crops of two photographs around
// a person: the landmarks the evaluation finds visible within 1.5 input pixels (of 256), the pose
// flag within 0.02.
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
#include "TfliteFloat64.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkRunner.h"

namespace {

// A square of a photograph around one person, in the picture's pixels: about 1.25 times the
// person's larger extent, centred on them (what a tracker's box gives), reaching past the
// picture where the person is near its edge.
struct PoseCase {
    const char* name;
    const char* picture;
    double left, top, side;
};

const PoseCase kPoseCases[] = {
    // Messi kicking, arms spread (x 70..455, y 60..335 of 548x342): the square reaches below.
    {"Messi", "messi5.jpg", 22.0, -42.0, 480.0},
    // The man with the ball on the left (x 35..160, y 80..480 of 640x480): reaches past the left.
    {"Basketball", "basketball1.png", -153.0, 30.0, 500.0},
};

void PrintTo(const PoseCase& row, std::ostream* out) { *out << row.name; }

// Every pass rounds to float and the network is 40 passes deep; the landmarks come out of a
// 2x2 VALID head as input pixels (0..256), so their float error is a few hundredths of a pixel at
// most (measured below). A misplaced Pad (SAME's placement) or a wrong window moves them by
// pixels to tens of pixels.
constexpr double kLandmarkPixels = 1.5;
constexpr double kFlag = 0.02;

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

class PoseNetwork : public vyrtest::GlTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseNetwork, LandmarksAndFlagMatchTheFloat64Evaluation) {
    const PoseCase& row = GetParam();
    const network::NetworkDescription& description = network::PoseLandmarkNetwork();
    ASSERT_EQ(description.outputCount, 2);
    const network::PlaneShape shape = network::ShapeOf(description.Tensor(description.input));
    ASSERT_EQ(shape.height, 256);
    ASSERT_EQ(shape.width, 256);
    std::string error;
    const vyrtest::RefTensor input = vyrtest::LoadSquareCrop(std::string(VYR_OPENCV_SAMPLES) + "/" + row.picture,
                                                             row.left, row.top, row.side, shape.width, error);
    ASSERT_FALSE(input.Empty()) << error;

    auto start = std::chrono::steady_clock::now();
    const std::vector<double> reference = vyrtest::RunTfliteFloat64(
        {VYR_NUMPY_PYTHON, VYR_TFLITE_FLOAT64_SCRIPT, VYR_POSE_MODEL_FILE}, input, {"Identity", "Identity_1"}, error);
    const double referenceSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    constexpr int kValues = network::kPoseLandmarks * network::kPoseLandmarkValues;
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kValues + 1)) << error;

    network::NetworkRunner runner;
    ASSERT_TRUE(runner.Initialise(description)) << runner.Error();
    network::UploadTensor(runner.Input(), vyrtest::ToFloats(input));
    start = std::chrono::steady_clock::now();
    runner.Run();
    const std::vector<float> landmarks = network::ReadTensor(runner.Output(0));
    const std::vector<float> flag = network::ReadTensor(runner.Output(1));
    const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int passes = runner.PassCount();
    runner.Release();
    ASSERT_EQ(landmarks.size(), static_cast<std::size_t>(kValues));
    ASSERT_EQ(flag.size(), 1u);

    // The crop holds a person, as the evaluation reads it: the test is not one of an empty crop.
    const double referenceFlag = reference[kValues];
    EXPECT_GE(referenceFlag, 0.5) << "the float64 evaluation sees no person in the crop";
    int visible = 0;
    double worstPixels = 0.0, worstZ = 0.0, worstLogit = 0.0;
    for (int point = 0; point < network::kPoseLandmarks; ++point) {
        const double* expected = &reference[point * network::kPoseLandmarkValues];
        const float* actual = &landmarks[point * network::kPoseLandmarkValues];
        worstLogit = std::max({worstLogit, std::fabs(actual[3] - expected[3]), std::fabs(actual[4] - expected[4])});
        if (Sigmoid(expected[3]) < 0.5) continue;
        ++visible;
        const double pixels = std::max(std::fabs(actual[0] - expected[0]), std::fabs(actual[1] - expected[1]));
        worstPixels = std::max(worstPixels, pixels);
        worstZ = std::max(worstZ, static_cast<double>(std::fabs(actual[2] - expected[2])));
        EXPECT_LE(pixels, kLandmarkPixels) << "landmark " << point << ": GPU (" << actual[0] << ", " << actual[1]
                                           << "), float64 (" << expected[0] << ", " << expected[1] << ")";
    }
    // Most of the body's 33 points are in view on both photographs.
    EXPECT_GE(visible, 15);
    EXPECT_NEAR(flag[0], referenceFlag, kFlag);
    std::printf("[ measured ] %s: %d visible landmarks, worst %.3g px apart (z %.3g, logits %.3g); flag %.4f vs "
                "%.4f; float64 evaluation %.2f s, GPU run and read %.2f s, %d passes\n",
                row.name, visible, worstPixels, worstZ, worstLogit, flag[0], referenceFlag, referenceSeconds,
                runSeconds, passes);
    RecordProperty("worstLandmarkPixels", std::to_string(worstPixels));
    RecordProperty("flagDifference", std::to_string(std::fabs(flag[0] - referenceFlag)));
}

INSTANTIATE_TEST_SUITE_P(Photographs, PoseNetwork, ::testing::ValuesIn(kPoseCases),
                         [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

}  // namespace
