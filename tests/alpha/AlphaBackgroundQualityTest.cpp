// How well Vyr Alpha's Background mode finds what is not the scene: against OpenCV's MOG2
// background subtractor on OpenCV's clip of people walking past a fixed camera, and how long a
// person who stops and stands still stays in the matte.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AlphaModule.h"

namespace {

using namespace vyrtest::alpha;

const std::string kWalkingClip = std::string(VYR_OPENCV_SAMPLES) + "/vtest.avi";

class AlphaBackgroundQuality : public AlphaModuleTest {};

// A decoded frame (BGR, rows top-down) as the host uploads it: RGBA, rows bottom-up, opaque.
void ToUpload(const cv::Mat& bgr, std::vector<std::uint8_t>& rgba) {
    BgrToUpload(bgr.data, bgr.step, bgr.cols, bgr.rows, rgba);
}

// MOG2's foreground (255; its shadows, 127, count as background), rows bottom-up; with
// `opened`, after a morphological opening by a 3x3 disc, which takes away the single-pixel
// specks MOG2 marks all over the grass and the wall.
Mask Foreground(const cv::Mat& mog2, bool opened) {
    cv::Mat mask = mog2 == 255;
    if (opened) cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    Mask flipped(mask.cols, mask.rows);
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x) flipped.At(x, mask.rows - 1 - y) = mask.at<std::uint8_t>(y, x) ? 1 : 0;
    return flipped;
}

TEST_F(AlphaBackgroundQuality, AgreesWithMog2OnTheWalkingClip) {
    cv::VideoCapture clip(kWalkingClip);
    ASSERT_TRUE(clip.isOpened()) << "OpenCV cannot read " << kWalkingClip;
    const double framesPerSecond = clip.get(cv::CAP_PROP_FPS);
    const int width = static_cast<int>(clip.get(cv::CAP_PROP_FRAME_WIDTH));
    const int height = static_cast<int>(clip.get(cv::CAP_PROP_FRAME_HEIGHT));
    ASSERT_GT(framesPerSecond, 0.0);

    // MOG2 as OpenCV makes it by default (500 frames of history, 16 squared deviations), shadows
    // detected; the plug-in at its default Learn Rate with a hard matte of the frame alone, the
    // host's time following the clip's frame rate.
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(500, 16.0, true);
    AlphaInstance instance(module, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                           framesPerSecond);
    ASSERT_TRUE(instance.Started());
    instance.Set(kMode, kBackground);

    // Twenty seconds of the clip (ten frames a second); compared from the fifth second, when both
    // have learnt the scene, every tenth frame.
    constexpr int kFrames = 200, kFirstCompared = 50, kEvery = 10;
    cv::Mat frame, foreground;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<headless::InputTexture> input;
    double raw = 0.0, opened = 0.0;
    int compared = 0;
    for (int index = 0; index < kFrames; ++index) {
        ASSERT_TRUE(clip.read(frame)) << "frame " << index;
        mog2->apply(frame, foreground);
        ToUpload(frame, rgba);
        if (!input)
            input = std::make_unique<headless::InputTexture>(rgba, static_cast<std::uint32_t>(width),
                                                             static_cast<std::uint32_t>(height));
        else
            input->upload(rgba.data());
        ASSERT_EQ(instance.Run(*input), FF_SUCCESS);
        if (index >= kFirstCompared && (index - kFirstCompared) % kEvery == 0) {
            const Mask matte = AlphaAbove(instance.Read());
            raw += Iou(matte, Foreground(foreground, false));
            opened += Iou(matte, Foreground(foreground, true));
            ++compared;
        }
    }
    input->release();
    // Measured mean IoU over the 15 frames: 0.62 with MOG2's mask as it is, 0.72 once its specks
    // are opened away. What is left differs mostly where two people in dark clothes stand talking
    // on the grey road: MOG2 keeps them, the plug-in reads much of their dark, colourless clothing
    // against the asphalt as shadow.
    std::printf("[ measured ] mean IoU with MOG2 over %d frames: %.3f, with its specks opened away %.3f\n", compared,
                raw / compared, opened / compared);
    EXPECT_GE(raw / compared, 0.55);
    EXPECT_GE(opened / compared, 0.70);
}

TEST_F(AlphaBackgroundQuality, AStillPersonIsKeptUntilRelearn) {
    constexpr std::uint32_t kWidth = 320, kHeight = 180;
    const Mask figure = StandingFigure(kWidth, kHeight, 0.4, 0.6);
    headless::InputTexture empty = Upload(StillScene(kWidth, kHeight, 7));
    headless::InputTexture standing = Upload(StillScene(kWidth, kHeight, 7, &figure));
    AlphaInstance instance(module, kWidth, kHeight, 30.0);
    ASSERT_TRUE(instance.Started());
    instance.Set(kMode, kBackground);  // every other parameter at its default
    auto covered = [&] { return Covered(AlphaAbove(instance.Read()), figure); };

    ASSERT_EQ(instance.Run(empty, 60), FF_SUCCESS);
    ASSERT_EQ(Count(AlphaAbove(instance.Read())), 0u) << "two seconds of the empty scene: nothing in the matte";

    // The figure steps in and stands still: how long nine tenths of it stay in the matte, checked
    // every sixth of a second for up to forty seconds (forty when it outlasts them).
    constexpr double kWindow = 40.0;
    const double arrived = instance.Seconds();
    double kept = kWindow;
    for (int check = 0; check < kWindow * 6 && kept == kWindow; ++check) {
        ASSERT_EQ(instance.Run(standing, 5), FF_SUCCESS);
        if (covered() < 0.9) kept = instance.Seconds() - arrived;
    }
    // Measured: 25.8 s. Where it sees a person the model learns its mean at a tenth of Learn Rate
    // (0.2 of the background a second) and widens its variance only by clipped steps, until the
    // figure lies within a few deviations of what it has learnt.
    std::printf("[ measured ] a still person is kept %.2f s\n", kept);
    EXPECT_GE(kept, 20.0);

    // Relearnt on the empty scene, the figure steps in again and stands out; after Relearn it is
    // the scene.
    instance.Fire(kRelearn);
    ASSERT_EQ(instance.Run(empty, 60), FF_SUCCESS);
    ASSERT_EQ(instance.Run(standing, 30), FF_SUCCESS);
    ASSERT_GT(covered(), 0.9);
    instance.Fire(kRelearn);
    ASSERT_EQ(instance.Run(standing), FF_SUCCESS);
    const double onRelearn = covered();
    ASSERT_EQ(instance.Run(standing, 5), FF_SUCCESS);
    std::printf("[ measured ] covered on the Relearn frame %.3f, a sixth of a second later %.3f\n", onRelearn, covered());
    EXPECT_EQ(Count(AlphaAbove(instance.Read(), 0.0f)), 0u);
    empty.release();
    standing.release();
}

}  // namespace
