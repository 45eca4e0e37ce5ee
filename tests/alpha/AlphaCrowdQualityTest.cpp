// How well Vyr Alpha finds people of every size: on OpenCV's street clip (a locked camera,
// people 60 to 110 pixels tall in 576 rows) against OpenCV's MOG2 foreground cleaned into
// people, for the default mode and for Background mode alone.
//
// Index
// [SECTION] The street clip against MOG2's people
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

// ---------------------------------------------------------------------------------------------
// [SECTION] The street clip against MOG2's people
// ---------------------------------------------------------------------------------------------

const std::string kStreetClip = std::string(VYR_OPENCV_SAMPLES) + "/vtest.avi";

// A decoded frame (BGR, rows top-down) as the host uploads it: RGBA, rows bottom-up, opaque.
void ToUpload(const cv::Mat& bgr, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        std::uint8_t* out = &rgba[static_cast<std::size_t>(bgr.rows - 1 - y) * bgr.cols * 4];
        for (int x = 0; x < bgr.cols; ++x) {
            out[x * 4 + 0] = row[x][2];
            out[x * 4 + 1] = row[x][1];
            out[x * 4 + 2] = row[x][0];
            out[x * 4 + 3] = 255;
        }
    }
}

// MOG2's people: its foreground (255; shadows, 127, are dropped), opened by a 3x3 disc (specks
// away) then closed by a 9x9 disc (a walker's pieces joined), rows bottom-up.
Mask Mog2People(const cv::Mat& foreground) {
    cv::Mat mask = foreground == 255;
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    Mask flipped(mask.cols, mask.rows);
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x) flipped.At(x, mask.rows - 1 - y) = mask.at<std::uint8_t>(y, x) ? 1 : 0;
    return flipped;
}

struct StreetCase {
    const char* name;
    float mode;
    double minimumIou;
    double minimumCoverage;
};

// Measured (mean over clip frames 120 to 179): see the rows' comments in the test's output.
const StreetCase kStreetCases[] = {
    {"default mode", kAuto, 0.55, 0.75},
    {"Background", kBackground, 0.50, 0.0},
};

class AlphaCrowdQuality : public AlphaModuleTest, public ::testing::WithParamInterface<StreetCase> {};

TEST_P(AlphaCrowdQuality, StreetClipAgainstMog2People) {
    const StreetCase& row = GetParam();
    cv::VideoCapture clip(kStreetClip);
    ASSERT_TRUE(clip.isOpened()) << "OpenCV cannot read " << kStreetClip;
    const double framesPerSecond = clip.get(cv::CAP_PROP_FPS);
    const int width = static_cast<int>(clip.get(cv::CAP_PROP_FRAME_WIDTH));
    const int height = static_cast<int>(clip.get(cv::CAP_PROP_FRAME_HEIGHT));
    ASSERT_GT(framesPerSecond, 0.0);

    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(300, 24.0, true);
    AlphaInstance instance(module, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                           framesPerSecond);
    ASSERT_TRUE(instance.Started());
    instance.Set(HardMatte(row.mode));

    // The plug-in and MOG2 see the clip from its start; frames 120 to 179 are compared.
    constexpr int kFirstCompared = 120, kFrames = 180;
    cv::Mat frame, foreground;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<headless::InputTexture> input;
    double iou = 0.0, coverage = 0.0;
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
        if (index < kFirstCompared) continue;
        const Mask matte = AlphaAbove(instance.Read());
        const Mask people = Mog2People(foreground);
        iou += Iou(matte, people);
        coverage += Covered(matte, people);
        ++compared;
    }
    input->release();
    std::printf("[ measured ] %s: mean IoU with MOG2's people %.3f, covering %.3f of them, over %d frames\n", row.name,
                iou / compared, coverage / compared, compared);
    EXPECT_GE(iou / compared, row.minimumIou);
    EXPECT_GE(coverage / compared, row.minimumCoverage);
}

INSTANTIATE_TEST_SUITE_P(Modes, AlphaCrowdQuality, ::testing::ValuesIn(kStreetCases),
                         [](const ::testing::TestParamInfo<StreetCase>& info) {
                             return std::string(info.param.mode == kAuto ? "DefaultMode" : "Background");
                         });

}  // namespace
