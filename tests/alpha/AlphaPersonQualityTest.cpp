// How well Vyr Alpha's Person mode finds people: synthetic people against the true matte they
// were drawn with, a photograph against the segmentation network's double-precision reference,
// and which network, stretched or letterboxed, reads frames of each shape best.
//
// Index
// [SECTION] Synthetic people against their true matte
// [SECTION] A photograph against the network's reference
// [SECTION] Which network, stretched or letterboxed
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "ReferenceMatte.h"
#include "matting/MattePass.h"
#include "matting/PersonSegmenter.h"
#include "matting/NetworkNames.h"

namespace {

using namespace vyrtest::alpha;

const std::string kMessi = std::string(VYR_OPENCV_SAMPLES) + "/messi5.jpg";

// ---------------------------------------------------------------------------------------------
// [SECTION] Synthetic people against their true matte
// ---------------------------------------------------------------------------------------------

// Frames of synth's clips (four seconds, people walking in from the sides, standing, turning and
// dancing) in which people are in view: eighteen frames at 640x360 and six of them again at
// 1280x720.
struct SynthFrames {
    std::uint32_t width, height;
    std::vector<std::uint64_t> seeds;
    std::vector<double> seconds;
};

const SynthFrames kSynthFrames[] = {
    {640, 360, {1, 2, 3, 4, 5, 6}, {1.5, 2.5, 3.5}},
    {1280, 720, {1, 4, 6}, {1.5, 3.5}},
};

class AlphaPersonQuality : public AlphaModuleTest {};

TEST_F(AlphaPersonQuality, SyntheticPeopleAgainstTheirTrueMatte) {
    double sum = 0.0;
    int frames = 0;
    for (const SynthFrames& set : kSynthFrames) {
        AlphaInstance instance(module, set.width, set.height);
        ASSERT_TRUE(instance.Started());
        // No smoothing: each frame's matte is its own, settled at once.
        instance.Set(HardMatte(kPerson));
        for (std::uint64_t seed : set.seeds)
            for (double seconds : set.seconds) {
                SCOPED_TRACE(::testing::Message() << set.width << "x" << set.height << " seed " << seed << " at "
                                                  << seconds << " s");
                Mask truth;
                const Picture frame = SynthFrame(set.width, set.height, seed, seconds, 4.0, truth);
                ASSERT_GT(Count(truth), truth.inside.size() / 100) << "people in view";
                headless::InputTexture input = Upload(frame);
                ASSERT_EQ(instance.Run(input), FF_SUCCESS);
                input.release();
                sum += Iou(AlphaAbove(instance.Read()), truth);
                ++frames;
            }
    }
    // Measured mean IoU over these 24 frames: 0.58 with the square network stretched over them,
    // which the plug-in runs (0.35 with the landscape network, which misses the people of nine
    // frames of 24 outright, most of them near the frame's edges).
    const double mean = sum / frames;
    std::printf("[ measured ] mean IoU %.3f over %d frames\n", mean, frames);
    EXPECT_GE(mean, 0.55);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] A photograph against the network's reference
// ---------------------------------------------------------------------------------------------

TEST_F(AlphaPersonQuality, PhotographAgainstTheReferenceNetwork) {
    std::string error;
    const Picture photo = LoadPicture(kMessi, error);
    ASSERT_FALSE(photo.rgba.empty()) << error;
    constexpr int kWidth = 1280, kHeight = 720;
    cv::Mat scaled;
    cv::resize(ToMat(photo), scaled, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
    const Picture picture = FromMat(scaled);

    // The reference reads the same 1280x720 picture through the network the plug-in picks for
    // its shape.
    const matting::NetworkDescription* network = nullptr;
    const Mask reference = ReferenceMatte(picture, network);

    // The default smoothing, settled over a second of the same frame. Person mode and Auto,
    // which finds the player too big for a crop and reads the whole frame for them. Measured
    // IoU: 0.931 in both (the guided filter moves the matte's edges onto the picture's).
    headless::InputTexture upload = Upload(picture);
    for (float mode : {kPerson, kAuto}) {
        AlphaInstance instance(module, kWidth, kHeight);
        ASSERT_TRUE(instance.Started());
        instance.Set(kMode, mode);
        ASSERT_EQ(instance.Run(upload, 30), FF_SUCCESS);
        const Mask matte = AlphaAbove(instance.Read());
        const double iou = Iou(matte, reference);
        std::printf("[ measured ] %s, %s: IoU %.3f with the reference (%zu and %zu pixels)\n", network->name,
                    mode == kAuto ? "Auto" : "Person", iou, Count(matte), Count(reference));
        EXPECT_GE(iou, 0.9) << (mode == kAuto ? "Auto" : "Person");
    }
    upload.release();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Which network, stretched or letterboxed
// ---------------------------------------------------------------------------------------------

// The network's probability for `picture` at the picture's size: the picture stretched over the
// network's input, or letterboxed into the network's shape with black bars (and the bars cut off
// the probability again).
Mask NetworkMatte(matting::PersonSegmenter& segmenter, const Picture& picture, bool letterbox) {
    const matting::PlaneShape shape = matting::ShapeOf(segmenter.Network()->Tensor(segmenter.Network()->input));
    cv::Mat frame = ToMat(picture);
    cv::Rect place(0, 0, frame.cols, frame.rows);
    if (letterbox) {
        const double networkAspect = static_cast<double>(shape.width) / shape.height;
        const int canvasWidth = std::max(frame.cols, static_cast<int>(std::lround(frame.rows * networkAspect)));
        const int canvasHeight = std::max(frame.rows, static_cast<int>(std::lround(frame.cols / networkAspect)));
        cv::Mat canvas(canvasHeight, canvasWidth, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        place = cv::Rect((canvasWidth - frame.cols) / 2, (canvasHeight - frame.rows) / 2, frame.cols, frame.rows);
        frame.copyTo(canvas(place));
        frame = canvas;
    }
    const Picture fed = FromMat(frame);
    headless::InputTexture input = Upload(fed);
    matting::FrameInput in;
    in.texture = input.handle();
    in.width = static_cast<int>(fed.width);
    in.height = static_cast<int>(fed.height);
    {
        matting::MatteStateGuard guard;
        segmenter.Run(in);
    }
    const std::vector<float> values = matting::ReadTensor(segmenter.Probability());
    input.release();
    cv::Mat plane(shape.height, shape.width, CV_32F, const_cast<float*>(values.data()));
    cv::Mat atFrame;
    cv::resize(plane, atFrame, frame.size(), 0, 0, cv::INTER_LINEAR);
    return ProbabilityAbove(atFrame(place).clone(), place.width, place.height);
}

// The readings of a frame: either network, the frame stretched over its input or letterboxed.
struct Reading {
    const char* name;
    bool square;
    bool letterbox;
};
const Reading kReadings[] = {
    {"square stretched", true, false},
    {"square letterboxed", true, true},
    {"landscape stretched", false, false},
    {"landscape letterboxed", false, true},
};

// Mean IoU of each reading against the true matte over the synthetic frames of each shape
// (twelve frames each, less those without people in view), measured:
//                      square                       landscape
//                      stretched    letterboxed     stretched    letterboxed
//   16:9 (640x360)     0.57         0.54            0.32         0.32
//   4:3  (480x360)     0.73         0.67            0.49         0.26
//   9:16 (360x640)     0.89         0.75            0.87         0.15
// Letterboxing never helps; the landscape network misses people near the edges of a frame.
// The plug-in stretches the frame over the network it picks for the frame's shape: that reading
// is to be the best, or within 0.03 of it.
TEST_F(AlphaPersonQuality, ThePickedNetworkReadsEachShapeBest) {
    struct Shape {
        const char* name;
        std::uint32_t width, height;
    };
    const Shape shapes[] = {{"16:9", 640, 360}, {"4:3", 480, 360}, {"9:16", 360, 640}};
    matting::PersonSegmenter square, landscape;
    ASSERT_TRUE(square.Initialise(matting::GeneralSegmentationNetwork())) << square.Error();
    ASSERT_TRUE(landscape.Initialise(matting::LandscapeSegmentationNetwork())) << landscape.Error();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        double sums[std::size(kReadings)] = {};
        int frames = 0;
        for (std::uint64_t seed : {1, 2, 3, 4, 5, 6})
            for (double seconds : {1.5, 3.0}) {
                Mask truth;
                const Picture frame = SynthFrame(shape.width, shape.height, seed, seconds, 4.0, truth);
                if (Count(truth) < truth.inside.size() / 100) continue;
                ++frames;
                for (std::size_t r = 0; r < std::size(kReadings); ++r)
                    sums[r] += Iou(NetworkMatte(kReadings[r].square ? square : landscape, frame, kReadings[r].letterbox),
                                   truth);
            }
        ASSERT_GE(frames, 8) << "most frames have people in view";
        const bool picksSquare = &matting::NetworkForFrame(static_cast<int>(shape.width), static_cast<int>(shape.height)) ==
                                 &matting::GeneralSegmentationNetwork();
        double best = 0.0, picked = 0.0;
        for (std::size_t r = 0; r < std::size(kReadings); ++r) {
            const double mean = sums[r] / frames;
            std::printf("[ measured ] %s, %s: %.3f\n", shape.name, kReadings[r].name, mean);
            best = std::max(best, mean);
            if (kReadings[r].square == picksSquare && !kReadings[r].letterbox) picked = mean;
        }
        EXPECT_GE(picked, best - 0.03) << "the plug-in reads " << shape.name << " frames with the "
                                       << (picksSquare ? "square" : "landscape") << " network";
    }
    square.Release();
    landscape.Release();
}

}  // namespace
