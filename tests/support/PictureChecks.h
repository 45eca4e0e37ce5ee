// Checks on a drawn picture that hold whatever a plug-in draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyrtest {

// Premultiplied-valid RGBA floats: every value finite and not negative, alpha at most 1 and no
// colour channel above alpha.
inline ::testing::AssertionResult ValidPremultiplied(const std::vector<float>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const float a = pixels[i + 3];
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(pixels[i + k]) || pixels[i + k] < 0.0f)
                return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << k << " is " << pixels[i + k];
        if (a > 1.0f) return ::testing::AssertionFailure() << "pixel " << i / 4 << " alpha " << a;
        for (int k = 0; k < 3; ++k)
            if (pixels[i + k] > a + 1e-6f)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 4 << " channel " << k << " " << pixels[i + k] << " above alpha " << a;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vyrtest
