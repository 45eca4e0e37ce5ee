#include "matting/people/CameraMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace matting {

namespace {

// Mean absolute difference of `after` against `before` shifted by (sx, sy), over the texels
// both cover, leaving a border of `reach` so that every shift compares the same texels.
double Difference(const std::vector<float>& before, const std::vector<float>& after, int width, int height, int reach,
                  int sx, int sy) {
    double sum = 0.0;
    for (int y = reach; y < height - reach; ++y) {
        const float* a = &after[static_cast<std::size_t>(y) * width];
        const float* b = &before[static_cast<std::size_t>(y - sy) * width - sx];
        for (int x = reach; x < width - reach; ++x) sum += std::fabs(a[x] - b[x]);
    }
    return sum;
}

}  // namespace

PictureShift EstimateShift(const std::vector<float>& before, const std::vector<float>& after, int width, int height,
                           int reach, std::vector<float>& residuals) {
    PictureShift shift;
    if (width <= 2 * reach + 2 || height <= 2 * reach + 2) return shift;
    double best = std::numeric_limits<double>::max();
    int bestX = 0, bestY = 0;
    for (int sy = -reach; sy <= reach; ++sy)
        for (int sx = -reach; sx <= reach; ++sx) {
            const double d = Difference(before, after, width, height, reach, sx, sy);
            if (d < best - 1e-9) {
                best = d;
                bestX = sx;
                bestY = sy;
            }
        }
    // Lucas-Kanade around the best whole shift: the picture's gradients against what is left of
    // the difference. Twice: the second fit leaves out the texels the first leaves far off
    // (people moving on their own), beyond three times the median.
    const double texels = static_cast<double>(width - 2 * reach - 2) * (height - 2 * reach - 2);
    double dx = 0.0, dy = 0.0;
    residuals.clear();
    auto fit = [&](float cutoff, bool keepResiduals) {
        double xx = 0.0, xy = 0.0, yy = 0.0, xt = 0.0, yt = 0.0;
        for (int y = reach + 1; y < height - reach - 1; ++y)
            for (int x = reach + 1; x < width - reach - 1; ++x) {
                auto at = [&](int px, int py) { return before[static_cast<std::size_t>(py - bestY) * width + px - bestX]; };
                const double gx = 0.5 * (at(x + 1, y) - at(x - 1, y));
                const double gy = 0.5 * (at(x, y + 1) - at(x, y - 1));
                const double gt = after[static_cast<std::size_t>(y) * width + x] - at(x, y);
                const float residual = static_cast<float>(std::fabs(gt + gx * dx + gy * dy));
                if (keepResiduals) residuals.push_back(residual);
                if (residual > cutoff) continue;
                xx += gx * gx;
                xy += gx * gy;
                yy += gy * gy;
                xt += gx * gt;
                yt += gy * gt;
            }
        const double determinant = xx * yy - xy * xy;
        // A picture with hardly any texture says nothing about its movement.
        if (determinant <= 1e-12 * texels * texels || xx + yy < 1e-6 * texels) return false;
        // The content moved by d when after(p) = before(p - d): gt = -g.d to first order.
        dx = -(yy * xt - xy * yt) / determinant;
        dy = -(xx * yt - xy * xt) / determinant;
        return true;
    };
    if (!fit(std::numeric_limits<float>::max(), false)) return shift;
    fit(std::numeric_limits<float>::max(), true);  // the residuals of the first fit, kept
    std::nth_element(residuals.begin(), residuals.begin() + residuals.size() / 2, residuals.end());
    const float cutoff = 3.0f * residuals[residuals.size() / 2] + 1e-4f;
    if (!fit(cutoff, false)) return shift;
    shift.dx = static_cast<float>(bestX + std::fmax(-1.0, std::fmin(1.0, dx)));
    shift.dy = static_cast<float>(bestY + std::fmax(-1.0, std::fmin(1.0, dy)));
    shift.found = true;
    return shift;
}

PictureShift CameraMotion::Next(const float* pixels, int width, int height, int channel) {
    current.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < current.size(); ++i) current[i] = pixels[i * 4 + channel];
    PictureShift shift;
    if (width == previousWidth && height == previousHeight && !previous.empty())
        shift = EstimateShift(previous, current, width, height, 4, scratch);
    previous.swap(current);
    previousWidth = width;
    previousHeight = height;
    return shift;
}

}  // namespace matting
