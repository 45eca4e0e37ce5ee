/*
 * Builds test pictures whose person matte is known and runs an instance on them. The reference
 * network turns a photograph into a cropped float cut-out with alpha, which DrawWalkers blends
 * over a picture while marking the covered pixels in a matte. Images stay top-down, as OpenCV
 * keeps them, until the last step: Mog2People and MaskOf turn the rows over as they fill a Mask,
 * and FrameFeed does so through ToUpload.
 */
#include "CompositeScenes.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "ReferenceNetwork.h"
#include "ReferenceProbability.h"
#include "matting/PersonSegmenter.h"

namespace vyrtest::alpha {

// ---------------------------------------------------------------------------------------------
// [SECTION] The street clip
// ---------------------------------------------------------------------------------------------

void ToUpload(const cv::Mat& bgr, std::vector<std::uint8_t>& rgba) {
    BgrToUpload(bgr.data, bgr.step, bgr.cols, bgr.rows, rgba);
}

Mask Mog2People(const cv::Mat& foreground) {
    cv::Mat mask = foreground == 255;
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    // Closing has to come second: done first, it could fuse nearby specks into blobs too large for
    // the 3x3 opening to remove.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    Mask flipped(mask.cols, mask.rows);
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x) flipped.At(x, mask.rows - 1 - y) = mask.at<std::uint8_t>(y, x) ? 1 : 0;
    return flipped;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] People cut out of photographs
// ---------------------------------------------------------------------------------------------

cv::Mat CutOut(const std::string& path, const cv::Rect& within) {
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    return photo.empty() ? cv::Mat() : CutOut(photo, within);
}

cv::Mat PersonProbability(const cv::Mat& photo) {
    return vyrtest::ReferenceProbability(matting::NetworkForFrame(photo.cols, photo.rows), photo);
}

cv::Mat CutOut(const cv::Mat& picture, const cv::Rect& within) {
    // An empty `within` means the whole picture. Otherwise it is trimmed to the picture, since
    // OpenCV throws on a region that overhangs: x 80, width 50 in a picture 100 wide leaves 20
    // columns.
    const cv::Mat photo = within.area() > 0 ? picture(within & cv::Rect(0, 0, picture.cols, picture.rows)) : picture;
    const cv::Mat plane = PersonProbability(photo);
    cv::Mat labels, stats, centroids;
    // Label 0 is the background and is counted, so a count of 1 means nobody was found and
    // `largest` stays 0.
    const int count = cv::connectedComponentsWithStats(plane > 0.5f, labels, stats, centroids);
    int largest = 0;
    for (int i = 1; i < count; ++i)
        if (largest == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) largest = i;
    if (largest == 0) return {};
    const cv::Rect box(stats.at<int>(largest, cv::CC_STAT_LEFT), stats.at<int>(largest, cv::CC_STAT_TOP),
                       stats.at<int>(largest, cv::CC_STAT_WIDTH), stats.at<int>(largest, cv::CC_STAT_HEIGHT));
    cv::Mat colour, person(box.size(), CV_32FC4);
    photo(box).convertTo(colour, CV_32FC3, 1.0 / 255.0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const cv::Vec3f c = colour.at<cv::Vec3f>(y, x);
            // `labels` and `plane` cover the whole photo, hence the box offsets. Other people
            // inside the box get alpha 0, and so does a soft fringe: a probability of 0.4 lies in
            // the background label.
            const bool ownRegion = labels.at<int>(y + box.y, x + box.x) == largest;
            const float alpha = ownRegion ? plane.at<float>(y + box.y, x + box.x) : 0.0f;
            person.at<cv::Vec4f>(y, x) = cv::Vec4f(c[0], c[1], c[2], alpha);
        }
    return person;
}

void DrawWalkers(const std::vector<cv::Mat>& people, const std::vector<Walker>& walkers, int frameIndex,
                 cv::Mat& frame, cv::Mat& matte, cv::Point2f camera) {
    for (const Walker& walker : walkers) {
        const cv::Mat& person = people[walker.cutOut];
        // The place is worked out from the frame index, not accumulated, so frames can be drawn in
        // any order. Start 10, speed 1.5, frame 3 and camera 4 give 10.5, rounded to column 11.
        const int left = static_cast<int>(std::lround(walker.startX + walker.speed * frameIndex - camera.x));
        // `feetY` is the row just below the cut-out: feet at 100 with 40 rows fill rows 60 to 99.
        const int top = static_cast<int>(std::lround(walker.feetY - camera.y)) - person.rows;
        for (int y = 0; y < person.rows; ++y)
            for (int x = 0; x < person.cols; ++x) {
                const int fx = left + x, fy = top + y;
                if (fx < 0 || fy < 0 || fx >= frame.cols || fy >= frame.rows) continue;
                const cv::Vec4f p = person.at<cv::Vec4f>(y, walker.mirrored ? person.cols - 1 - x : x);
                cv::Vec3f& out = frame.at<cv::Vec3f>(fy, fx);
                // Blending in place lets later walkers cover earlier ones. The matte is only ever
                // set, so the caller clears it beforehand and gives it the frame's size.
                for (int c = 0; c < 3; ++c) out[c] = out[c] * (1.0f - p[3]) + p[c] * p[3];
                if (p[3] > 0.5f) matte.at<std::uint8_t>(fy, fx) = 1;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Composites and their true mattes
// ---------------------------------------------------------------------------------------------

cv::Mat Backdrop(const std::string& path, double scale) {
    cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    if (picture.empty()) return {};
    picture.convertTo(picture, CV_32FC3, 1.0 / 255.0);
    cv::resize(picture, picture, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return picture;
}

cv::Mat ScaledTo(const cv::Mat& cutOut, double tall) {
    cv::Mat scaled;
    // One factor for both axes keeps the proportions; the cut-out must not be empty.
    const double scale = tall / cutOut.rows;
    cv::resize(cutOut, scaled, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return scaled;
}

Mask MaskOf(const cv::Mat& topDown) {
    Mask mask(topDown.cols, topDown.rows);
    for (int y = 0; y < topDown.rows; ++y)
        for (int x = 0; x < topDown.cols; ++x) mask.At(x, topDown.rows - 1 - y) = topDown.at<std::uint8_t>(y, x) ? 1 : 0;
    return mask;
}

FrameFeed::~FrameFeed() {
    if (input) input->release();
}

FFUInt32 FrameFeed::Run(AlphaInstance& instance, const cv::Mat& frame) {
    cv::Mat bytes = frame;
    // Converting rounds and saturates, so 0.5 becomes 128 and values above 1 stay at 255.
    if (frame.depth() != CV_8U) frame.convertTo(bytes, CV_8UC3, 255.0);
    ToUpload(bytes, rgba);
    const auto width = static_cast<std::uint32_t>(frame.cols), height = static_cast<std::uint32_t>(frame.rows);
    // The first frame fixes the texture's size. Later uploads pass only a pointer, so every frame
    // given to one feed must have the same dimensions.
    if (!input)
        input = std::make_unique<headless::InputTexture>(rgba, width, height);
    else
        input->upload(rgba.data());
    return instance.Run(*input);
}

}  // namespace vyrtest::alpha
