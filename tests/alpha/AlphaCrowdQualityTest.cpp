// How well Vyr Alpha finds people of every size: on OpenCV's street clip (a locked camera,
// people 60 to 110 pixels tall in 576 rows) against OpenCV's MOG2 foreground cleaned into
// people, for the default mode and for Background mode alone, and through the chain a VJ stacks
// (Vyr Alpha then Vyr Tessivaline); and on a panning street with small people walking,
// composited from photographs, against its true matte.
//
// Index
// [SECTION] The street clip against MOG2's people
// [SECTION] A moving camera and small people
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "CompositeScenes.h"
#include "ReferenceNetwork.h"
#include "matting/PersonSegmenter.h"

namespace {

using namespace vyrtest::alpha;

// ---------------------------------------------------------------------------------------------
// [SECTION] The street clip against MOG2's people
// ---------------------------------------------------------------------------------------------

// What a matte gives of MOG2's people over a run of frames, summed frame by frame.
class StreetScore {
public:
    // People MOG2 finds are counted when they are at least this many pixels (a walker 60 pixels
    // tall is about 900), and missed in a frame when the matte covers less than a fifth of them.
    static constexpr int kPersonPixels = 400;
    static constexpr double kMissedBelow = 0.2;
    // Matte farther than this from any of MOG2's people (a quarter of a near walker's width) is
    // false area: a ghost, a trail, a still object.
    static constexpr float kFalseDistance = 15.0f;

    void Add(const Mask& matte, const Mask& people, const vyrtest::FloatImage& output) {
        iou += vyrtest::alpha::Iou(matte, people);
        coverage += Covered(matte, people);
        const cv::Mat peopleMat(people.height, people.width, CV_8U, const_cast<std::uint8_t*>(people.inside.data()));
        const cv::Mat matteMat(matte.height, matte.width, CV_8U, const_cast<std::uint8_t*>(matte.inside.data()));
        cv::Mat labels, stats, centroids;
        const int count = cv::connectedComponentsWithStats(peopleMat, labels, stats, centroids, 8, CV_32S);
        int missedNow = 0;
        for (int i = 1; i < count; ++i) {
            const int area = stats.at<int>(i, cv::CC_STAT_AREA);
            if (area < kPersonPixels) continue;
            const double covered = cv::countNonZero((labels == i) & matteMat) / static_cast<double>(area);
            missedNow += covered < kMissedBelow;
        }
        missed += missedNow;
        cv::Mat distance;
        cv::distanceTransform(peopleMat == 0, distance, cv::DIST_L2, 3);
        const int matteArea = cv::countNonZero(matteMat);
        if (matteArea > 0)
            falseArea += cv::countNonZero((distance > kFalseDistance) & matteMat) / static_cast<double>(matteArea);
        // Flicker: how much the alpha changes from frame to frame where MOG2 sees no person in
        // either frame.
        if (!previousAlpha.empty()) {
            double change = 0.0;
            long pixels = 0;
            for (std::size_t i = 0; i < people.inside.size(); ++i)
                if (!people.inside[i] && !previousPeople.inside[i]) {
                    change += std::fabs(output.pixels[i * 4 + 3] - previousAlpha[i]);
                    ++pixels;
                }
            flicker += pixels ? change / pixels : 0.0;
            ++flickerFrames;
        }
        previousAlpha.resize(people.inside.size());
        for (std::size_t i = 0; i < previousAlpha.size(); ++i) previousAlpha[i] = output.pixels[i * 4 + 3];
        previousPeople = people;
        ++frames;
    }

    double Iou() const { return iou / frames; }
    double Coverage() const { return coverage / frames; }
    double MissedPerFrame() const { return missed / frames; }
    double FalseShare() const { return falseArea / frames; }
    double Flicker() const { return flickerFrames ? flicker / flickerFrames : 0.0; }
    int Frames() const { return frames; }
    void Print(const char* name) const {
        std::printf("[ measured ] %s: IoU %.3f, covering %.3f of MOG2's people, %.2f people missed a frame, "
                    "%.3f of the matte false, flicker %.5f, over %d frames\n",
                    name, Iou(), Coverage(), MissedPerFrame(), FalseShare(), Flicker(), frames);
    }

private:
    double iou = 0.0, coverage = 0.0, missed = 0.0, falseArea = 0.0, flicker = 0.0;
    int frames = 0, flickerFrames = 0;
    std::vector<float> previousAlpha;
    Mask previousPeople;
};

// The street clip through one or more instances side by side, each from the clip's start with
// its own settings, frames 120 to 179 scored against MOG2's people.
std::vector<StreetScore> ScoreTheStreet(const vyrtest::ModuleUnderTest& module, const std::vector<std::vector<Setting>>& settings) {
    std::vector<StreetScore> scores(settings.size());
    cv::VideoCapture clip(kStreetClip);
    EXPECT_TRUE(clip.isOpened()) << "OpenCV cannot read " << kStreetClip;
    if (!clip.isOpened()) return {};
    const double framesPerSecond = clip.get(cv::CAP_PROP_FPS);
    const auto width = static_cast<std::uint32_t>(clip.get(cv::CAP_PROP_FRAME_WIDTH));
    const auto height = static_cast<std::uint32_t>(clip.get(cv::CAP_PROP_FRAME_HEIGHT));
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(300, 24.0, true);
    std::vector<std::unique_ptr<AlphaInstance>> instances;
    for (const std::vector<Setting>& set : settings) {
        instances.push_back(std::make_unique<AlphaInstance>(module, width, height, framesPerSecond));
        EXPECT_TRUE(instances.back()->Started());
        if (!instances.back()->Started()) return {};
        instances.back()->Set(set);
    }
    constexpr int kFirstCompared = 120, kFrames = 180;
    cv::Mat frame, foreground;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<headless::InputTexture> input;
    for (int index = 0; index < kFrames; ++index) {
        EXPECT_TRUE(clip.read(frame)) << "frame " << index;
        if (frame.empty()) break;
        mog2->apply(frame, foreground);
        ToUpload(frame, rgba);
        if (!input)
            input = std::make_unique<headless::InputTexture>(rgba, width, height);
        else
            input->upload(rgba.data());
        for (auto& instance : instances) EXPECT_EQ(instance->Run(*input), FF_SUCCESS);
        if (index < kFirstCompared) continue;
        const Mask people = Mog2People(foreground);
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const vyrtest::FloatImage output = instances[i]->Read();
            scores[i].Add(AlphaAbove(output), people, output);
        }
    }
    input->release();
    return scores;
}

class AlphaCrowdQuality : public AlphaModuleTest {};
class AlphaCrowdQualityChain : public AlphaModuleTest {};

// The shipped defaults (Auto) as a user gets them, beside Smooth Time 0, which follows every
// frame: the smoothing must lose no one that Smooth Time 0 finds, and steady the matte where
// there is no person. Measured: defaults IoU 0.772, coverage 0.909, 0.02 people missed a frame,
// 0.020 of the matte false, flicker 0.00258; Smooth Time 0 IoU 0.772, coverage 0.898, 0.02
// missed, 0.023 false, flicker 0.00261. What is missed, in one frame: a person at the frame's
// right edge.
TEST_F(AlphaCrowdQuality, StreetClipAtTheDefaults) {
    const std::vector<StreetScore> scores = ScoreTheStreet(module, {{}, {{kSmoothTime, 0.0f}}});
    ASSERT_EQ(scores.size(), 2u);
    const StreetScore &defaults = scores[0], &unsmoothed = scores[1];
    defaults.Print("defaults");
    unsmoothed.Print("Smooth Time 0");
    EXPECT_GE(defaults.Iou(), 0.65);
    EXPECT_GE(defaults.Coverage(), 0.85);
    EXPECT_LE(defaults.MissedPerFrame(), 0.1);
    EXPECT_LE(defaults.FalseShare(), 0.06);
    EXPECT_LE(defaults.MissedPerFrame(), unsmoothed.MissedPerFrame());
    EXPECT_LT(defaults.Flicker(), unsmoothed.Flicker());
}

// Background mode alone (the mode pinned, the rest at its defaults): measured IoU 0.787.
TEST_F(AlphaCrowdQuality, StreetClipInBackgroundMode) {
    const std::vector<StreetScore> scores = ScoreTheStreet(module, {{{kMode, kBackground}}});
    ASSERT_EQ(scores.size(), 1u);
    scores[0].Print("Background");
    EXPECT_GE(scores[0].Iou(), 0.50);
}

// The chain: Vyr Alpha in its default mode, its output handed to Vyr Tessivaline with its
// defaults (which keys people by the input's alpha) as a host hands one slot's picture to the
// next; how much of MOG2's people the effect's alpha covers.
TEST_F(AlphaCrowdQualityChain, TheEffectGetsTheStreetsPeople) {
    vyrtest::ModuleUnderTest effect{VYR_EFFECT_MODULE_PATH};
    ASSERT_TRUE(effect.Loaded()) << effect.error;
    cv::VideoCapture clip(kStreetClip);
    ASSERT_TRUE(clip.isOpened()) << "OpenCV cannot read " << kStreetClip;
    const double framesPerSecond = clip.get(cv::CAP_PROP_FPS);
    const auto width = static_cast<std::uint32_t>(clip.get(cv::CAP_PROP_FRAME_WIDTH));
    const auto height = static_cast<std::uint32_t>(clip.get(cv::CAP_PROP_FRAME_HEIGHT));
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(300, 24.0, true);
    AlphaInstance alpha(module, width, height, framesPerSecond), bodies(effect, width, height, framesPerSecond);
    ASSERT_TRUE(alpha.Started() && bodies.Started());

    constexpr int kEffectJoins = 100, kFirstCompared = 120, kFrames = 180;
    cv::Mat frame, foreground;
    std::vector<std::uint8_t> rgba, handed;
    std::unique_ptr<headless::InputTexture> input, between;
    double coverage = 0.0, matteCoverage = 0.0;
    int compared = 0;
    for (int index = 0; index < kFrames; ++index) {
        ASSERT_TRUE(clip.read(frame)) << "frame " << index;
        mog2->apply(frame, foreground);
        ToUpload(frame, rgba);
        if (!input)
            input = std::make_unique<headless::InputTexture>(rgba, width, height);
        else
            input->upload(rgba.data());
        ASSERT_EQ(alpha.Run(*input), FF_SUCCESS);
        // The effect joins two seconds before the compared frames: its fields and tracks settle
        // in far less, and the frames before would only lengthen the test.
        if (index < kEffectJoins) continue;
        // The picture between the slots, premultiplied, in bytes as a host's texture holds it.
        const vyrtest::FloatImage matted = alpha.Read();
        handed.resize(matted.pixels.size());
        for (std::size_t i = 0; i < handed.size(); ++i)
            handed[i] = static_cast<std::uint8_t>(std::lround(std::clamp(matted.pixels[i], 0.0f, 1.0f) * 255.0f));
        if (!between)
            between = std::make_unique<headless::InputTexture>(handed, width, height);
        else
            between->upload(handed.data());
        ASSERT_EQ(bodies.Run(*between), FF_SUCCESS);
        if (index < kFirstCompared) continue;
        const Mask people = Mog2People(foreground);
        coverage += Covered(AlphaAbove(bodies.Read()), people);
        matteCoverage += Covered(AlphaAbove(matted), people);
        ++compared;
    }
    input->release();
    between->release();
    // Measured: the effect's alpha 0.664 (its bodies are its own soft shapes around the matte it
    // is given, and it keys them above its own threshold), Vyr Alpha's matte 0.900.
    std::printf("[ measured ] Vyr Alpha (default) > Vyr Tessivaline: the effect's alpha covers %.3f of MOG2's people, "
                "Vyr Alpha's matte %.3f\n",
                coverage / compared, matteCoverage / compared);
    EXPECT_GE(coverage / compared, 0.55);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] A moving camera and small people
// ---------------------------------------------------------------------------------------------

class AlphaMovingCamera : public AlphaModuleTest {};

TEST_F(AlphaMovingCamera, SmallPeopleOnAPanningStreet) {
    constexpr int kWidth = 1280, kHeight = 720;
    constexpr float kTall = kHeight / 4.0f;  // a quarter of the frame
    const std::string samples = VYR_OPENCV_SAMPLES;
    std::vector<cv::Mat> people;
    for (const char* photo : {"/basketball1.png", "/messi5.jpg"}) {
        cv::Mat person = CutOut(samples + photo);
        ASSERT_FALSE(person.empty()) << photo;
        const double scale = kTall / person.rows;
        cv::resize(person, person, cv::Size(), scale, scale, cv::INTER_AREA);
        people.push_back(person);
    }
    // The street, larger than the frame, so that the camera can pan over it and tilt a little.
    cv::Mat street = cv::imread(samples + "/leuvenA.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(street.empty());
    street.convertTo(street, CV_32FC3, 1.0 / 255.0);
    cv::resize(street, street, cv::Size(), 2.4, 2.4, cv::INTER_LINEAR);

    // Four walkers on the road, crossing as the camera pans right at 5 pixels a frame (30
    // frames a second) and tilts down slowly.
    const std::vector<Walker> walkers = {
        {0, false, 150.0f, 640.0f, 3.0f},
        {1, false, 820.0f, 600.0f, -2.5f},
        {0, true, 1050.0f, 690.0f, -3.5f},
        {1, true, 420.0f, 560.0f, 1.5f},
    };
    constexpr int kFrames = 60, kFirstCompared = 30;
    AlphaInstance instance(module, kWidth, kHeight, 30.0);
    ASSERT_TRUE(instance.Started());
    std::unique_ptr<headless::InputTexture> input;
    std::vector<std::uint8_t> rgba;
    double iou = 0.0;
    int compared = 0;
    for (int index = 0; index < kFrames; ++index) {
        const cv::Rect window(100 + 5 * index, 200 + index / 2, kWidth, kHeight);
        cv::Mat frame = street(window).clone(), matte = cv::Mat::zeros(kHeight, kWidth, CV_8U), bytes;
        DrawWalkers(people, walkers, index, frame, matte);
        frame.convertTo(bytes, CV_8UC3, 255.0);
        ToUpload(bytes, rgba);
        if (!input)
            input = std::make_unique<headless::InputTexture>(rgba, static_cast<std::uint32_t>(kWidth),
                                                             static_cast<std::uint32_t>(kHeight));
        else
            input->upload(rgba.data());
        ASSERT_EQ(instance.Run(*input), FF_SUCCESS);
        if (index < kFirstCompared) continue;
        Mask truth(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) truth.At(x, kHeight - 1 - y) = matte.at<std::uint8_t>(y, x);
        iou += Iou(AlphaAbove(instance.Read()), truth);
        ++compared;
    }
    input->release();
    // Measured: 0.607. Lost: the footballer's kicking legs and ball (the network reads them
    // only in the photograph's own context), a gable the network takes for a person in its
    // crop, and the edges of answers moved with their person between reads.
    std::printf("[ measured ] moving camera, four people a quarter of the frame tall: mean IoU %.3f over %d frames\n",
                iou / compared, compared);
    EXPECT_GE(iou / compared, 0.6);
}

}  // namespace
