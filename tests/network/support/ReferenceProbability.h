// A segmentation network's double-precision reference on a picture: the picture (BGR, rows
// top-down, 8 bits) brought to the network's input by area averaging, the reference run on it,
// and its person probability brought back to the picture's size by bilinear interpolation
// (CV_32F, rows top-down).
#pragma once

#include <opencv2/imgproc.hpp>

#include "ReferenceNetwork.h"
#include "network/model/NetworkDescription.h"

namespace vyrtest {

inline cv::Mat ReferenceProbability(const network::NetworkDescription& network, const cv::Mat& bgr) {
    const network::PlaneShape shape = network::ShapeOf(network.Tensor(network.input));
    cv::Mat modelInput;
    cv::resize(bgr, modelInput, cv::Size(shape.width, shape.height), 0, 0, cv::INTER_AREA);
    RefTensor input(shape.height, shape.width, 3);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            for (int c = 0; c < 3; ++c) input.At(y, x, c) = modelInput.at<cv::Vec3b>(y, x)[2 - c] / 255.0;
    const RefTensor probability = RunReferenceNetwork(network, input)[network.output];
    cv::Mat plane(shape.height, shape.width, CV_32F);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) plane.at<float>(y, x) = static_cast<float>(probability.At(y, x, 0));
    cv::resize(plane, plane, bgr.size(), 0, 0, cv::INTER_LINEAR);
    return plane;
}

}  // namespace vyrtest
