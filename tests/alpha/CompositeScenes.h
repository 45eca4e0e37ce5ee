// The pictures the quality tests feed Vyr Alpha and the truths they score it against: OpenCV's
// street clip and its MOG2 people; people cut out of photographs by the segmentation network's
// reference and composited, still or walking, over photographs a camera pans across; frames
// handed to an instance as the host uploads them.
//
// Index
// [SECTION] The street clip
// [SECTION] People cut out of photographs
// [SECTION] Composites and their true mattes
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AlphaModule.h"

namespace vyrtest::alpha {

// ---------------------------------------------------------------------------------------------
// [SECTION] The street clip
// ---------------------------------------------------------------------------------------------

inline const std::string kStreetClip = std::string(VYR_OPENCV_SAMPLES) + "/vtest.avi";

// A decoded frame (BGR, rows top-down) as the host uploads it: RGBA, rows bottom-up, opaque.
void ToUpload(const cv::Mat& bgr, std::vector<std::uint8_t>& rgba);

// MOG2's people: its foreground (255; shadows, 127, are dropped), opened by a 3x3 disc (specks
// away) then closed by a 9x9 disc (a walker's pieces joined), rows bottom-up.
Mask Mog2People(const cv::Mat& foreground);

// ---------------------------------------------------------------------------------------------
// [SECTION] People cut out of photographs
// ---------------------------------------------------------------------------------------------

// The segmentation network's person probability on a photograph (BGR bytes), by its
// double-precision reference on the picture stretched to the network's input, brought back to
// the picture's size (CV_32F).
cv::Mat PersonProbability(const cv::Mat& photo);

// A person cut out of a photograph (or of the part `within` of it, where given) with the
// segmentation network's own matte (its double-precision reference on the picture stretched to
// the network's input): the colour and the probability (CV_32FC4, straight colour in BGR, alpha
// the probability), cropped to the largest region above one half. Empty when the picture cannot
// be read or the network sees no one in it.
cv::Mat CutOut(const std::string& path, const cv::Rect& within = cv::Rect());
cv::Mat CutOut(const cv::Mat& photo, const cv::Rect& within = cv::Rect());

// One walker: a cut-out scaled to `tall` pixels, mirrored or not, its feet at `feetY` (rows from
// the top), starting at `startX` and walking `speed` pixels a frame. Its place is in the frame's
// coordinates, or the scene's where DrawWalkers is given the camera's place in the scene.
struct Walker {
    int cutOut;
    bool mirrored;
    float startX, feetY, speed;
};

// Draws the walkers over `frame` (CV_32FC3, BGR) and marks their true matte (alpha above one
// half) in `matte` (CV_8U); `camera` is the frame's top-left corner in the walkers' coordinates.
void DrawWalkers(const std::vector<cv::Mat>& people, const std::vector<Walker>& walkers, int frameIndex,
                 cv::Mat& frame, cv::Mat& matte, cv::Point2f camera = {});

// ---------------------------------------------------------------------------------------------
// [SECTION] Composites and their true mattes
// ---------------------------------------------------------------------------------------------

// A photograph as a float picture (CV_32FC3, BGR, 0 to 1) scaled by `scale`; empty when it
// cannot be read.
cv::Mat Backdrop(const std::string& path, double scale);

// A cut-out scaled to `tall` pixels high.
cv::Mat ScaledTo(const cv::Mat& cutOut, double tall);

// A true matte drawn top-down (CV_8U, nonzero inside) as a Mask, rows bottom-up.
Mask MaskOf(const cv::Mat& topDown);

// Hands frames to an instance as the host does: uploads each into one input texture, made with
// the first frame and reused, and runs one frame of the instance on it. Made and dropped while
// the test's GL context is current.
class FrameFeed {
public:
    FrameFeed() = default;
    ~FrameFeed();
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    // `frame` as BGR bytes (CV_8UC3) or floats from 0 to 1 (CV_32FC3), rows top-down.
    FFUInt32 Run(AlphaInstance& instance, const cv::Mat& frame);

private:
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<headless::InputTexture> input;
};

}  // namespace vyrtest::alpha
