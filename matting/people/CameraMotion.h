// Whether the camera moves: the shift of the whole picture between two read-back fields of its
// brightness, found by trying whole-texel shifts and refining the best by one step of
// Lucas-Kanade over the whole picture. People walking move only their part of it; a pan or a
// tilt moves all of it. Plain C++, testable without GL.
#pragma once

#include <vector>

namespace matting {

struct PictureShift {
    float dx = 0.0f, dy = 0.0f;  // field texels, x right, y up
    bool found = false;          // false: too little texture, or nothing to compare with yet
};

class CameraMotion {
public:
    // Takes the next field: `pixels` is width x height RGBA floats, brightness in `channel`,
    // row 0 at the bottom. Answers its shift from the previous field taken.
    PictureShift Next(const float* pixels, int width, int height, int channel);
    void Forget() { previous.clear(); }

private:
    std::vector<float> previous, current, scratch;
    int previousWidth = 0, previousHeight = 0;
};

// Estimates the shift that maps `before` onto `after` (both width x height), searching whole
// shifts up to `reach` texels each way. `scratch` is working memory, reused from call to call.
PictureShift EstimateShift(const std::vector<float>& before, const std::vector<float>& after, int width, int height,
                           int reach, std::vector<float>& scratch);

}  // namespace matting
