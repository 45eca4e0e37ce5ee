// The segmentation network's double-precision reference for a picture, as a matte: the picture
// brought to the input of the network the plug-in picks for its shape by area averaging, the
// reference run on it, and its probability brought back to the picture by bilinear
// interpolation, where it is above one half. Beside it, pictures to and from OpenCV.
#pragma once

#include <opencv2/imgproc.hpp>

#include <cstring>

#include "AlphaModule.h"
#include "ReferenceNetwork.h"
#include "ReferenceProbability.h"
#include "matting/PersonSegmenter.h"

namespace vyrtest::alpha {

// The picture as an RGBA cv::Mat, rows top-down (OpenCV's order); and back.
inline cv::Mat ToMat(const Picture& picture) {
    cv::Mat mat(static_cast<int>(picture.height), static_cast<int>(picture.width), CV_8UC4);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(mat.ptr(static_cast<int>(picture.height - 1 - y)),
                    &picture.rgba[static_cast<std::size_t>(y) * picture.width * 4], picture.width * 4);
    return mat;
}
inline Picture FromMat(const cv::Mat& mat) {
    Picture picture{static_cast<std::uint32_t>(mat.cols), static_cast<std::uint32_t>(mat.rows),
                    std::vector<std::uint8_t>(static_cast<std::size_t>(mat.cols) * mat.rows * 4)};
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(&picture.rgba[static_cast<std::size_t>(mat.rows - 1 - y) * mat.cols * 4], mat.ptr(y),
                    static_cast<std::size_t>(mat.cols) * 4);
    return picture;
}

// A probability plane (rows top-down, CV_32F) at width x height by bilinear interpolation, where
// it is above one half.
inline Mask ProbabilityAbove(const cv::Mat& probability, int width, int height) {
    cv::Mat resized;
    cv::resize(probability, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    Mask mask(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask.At(x, height - 1 - y) = resized.at<float>(y, x) > 0.5f ? 1 : 0;
    return mask;
}

// The reference's matte of the whole picture at its own size; `network` is set to the network
// read.
inline Mask ReferenceMatte(const Picture& picture, const matting::NetworkDescription*& network) {
    const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
    network = &matting::NetworkForFrame(width, height);
    cv::Mat bgr;
    cv::cvtColor(ToMat(picture), bgr, cv::COLOR_RGBA2BGR);
    return ProbabilityAbove(vyrtest::ReferenceProbability(*network, bgr), width, height);
}

}  // namespace vyrtest::alpha
