// The two blur passes: separable Gaussian blurs of the mask with sigma 2 texels (9 taps) and
// sigma 12 texels (15 taps three texels apart), edges clamped.
#include <gtest/gtest.h>

#include <cmath>

#include "FieldPassHarness.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;
using fieldtest::Rgba;

constexpr int kWidth = 40;
constexpr int kHeight = 24;

// 1D kernels written out as offsets in texels with their Gaussian weights.
struct Kernel {
    std::vector<int> offsets;
    std::vector<double> weights;
};

Kernel SmallKernel() {  // sigma 2 texels
    Kernel k;
    for (int i = -4; i <= 4; ++i) {
        k.offsets.push_back(i);
        k.weights.push_back(std::exp(-(i * i) / (2.0 * 2.0 * 2.0)));
    }
    return k;
}

Kernel LargeKernel() {  // sigma 12 texels, sampled every third texel
    Kernel k;
    for (int i = -7; i <= 7; ++i) {
        k.offsets.push_back(3 * i);
        k.weights.push_back(std::exp(-(3.0 * i) * (3.0 * i) / (2.0 * 12.0 * 12.0)));
    }
    return k;
}

// A mask with hard edges, an isolated texel and a bright band touching the border, plus
// distinct values in g, b and a that the horizontal pass must ignore or pass through.
Picture MaskTarget() {
    Picture p(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double m = 0.0;
            if (x >= 10 && x < 22 && y >= 6 && y < 17) m = 1.0;
            if (x == 30 && y == 12) m = 1.0;
            if (x < 3) m = 0.7;
            p.Set(x, y, {m, 0.9, 0.35, 0.02 * x + 0.01 * y});
        }
    return p;
}

// Blur along x of channel `from` (horizontal) with clamp-to-edge texel lookups.
double BlurX(const Picture& p, const Kernel& k, int x, int y, int from) {
    double sum = 0, weights = 0;
    for (std::size_t t = 0; t < k.offsets.size(); ++t) {
        sum += k.weights[t] * p.At(x + k.offsets[t], y)[from];
        weights += k.weights[t];
    }
    return sum / weights;
}

// The full 2D blur of the mask, summed directly over the kernel's outer product.
double Blur2D(const Picture& p, const Kernel& k, int x, int y) {
    double sum = 0, weights = 0;
    for (std::size_t ty = 0; ty < k.offsets.size(); ++ty)
        for (std::size_t tx = 0; tx < k.offsets.size(); ++tx) {
            const double w = k.weights[tx] * k.weights[ty];
            sum += w * p.At(x + k.offsets[tx], y + k.offsets[ty])[0];
            weights += w;
        }
    return sum / weights;
}

class BlurPass : public fieldtest::FieldPassTest {
protected:
    Picture Horizontal(ffglex::ShaderProgram& program, const Picture& mask) {
        return Render(program, kWidth, kHeight, {{"src", Texture(mask)}}, [](auto& p) {
            p.Set("dir", 1.0f / kWidth, 0.0f);
            p.Set("passIndex", 0.0f);
        });
    }
    Picture Vertical(ffglex::ShaderProgram& program, const Picture& scratch) {
        return Render(program, kWidth, kHeight, {{"src", Texture(scratch)}}, [](auto& p) {
            p.Set("dir", 0.0f, 1.0f / kHeight);
            p.Set("passIndex", 1.0f);
        });
    }
};

TEST_F(BlurPass, HorizontalPassBlursMaskAlongXIntoGreenAndBlue) {
    ffglex::ShaderProgram& program = Program(vyrfx::kBlurFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture mask = MaskTarget();
    const Picture out = Horizontal(program, mask);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba expected{mask.At(x, y)[0], BlurX(mask, SmallKernel(), x, y, 0),
                                BlurX(mask, LargeKernel(), x, y, 0), mask.At(x, y)[3]};
            ASSERT_TRUE(fieldtest::NearRgba(expected, out.At(x, y), 1e-5)) << "at " << x << ", " << y;
        }
}

TEST_F(BlurPass, BothPassesGiveTwoDimensionalGaussians) {
    ffglex::ShaderProgram& program = Program(vyrfx::kBlurFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture mask = MaskTarget();
    const Picture out = Vertical(program, Horizontal(program, mask));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba expected{mask.At(x, y)[0], Blur2D(mask, SmallKernel(), x, y), Blur2D(mask, LargeKernel(), x, y),
                                mask.At(x, y)[3]};
            ASSERT_TRUE(fieldtest::NearRgba(expected, out.At(x, y), 1e-5)) << "at " << x << ", " << y;
        }
}

TEST_F(BlurPass, IsolatedTexelSpreadsWithKernelProfile) {
    // The centre of a lone texel keeps the normalised 2D kernel's peak, 1 / (sum of the small
    // weights) squared; two texels (one sigma) away it falls by exp(-1/2).
    ffglex::ShaderProgram& program = Program(vyrfx::kBlurFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture mask = MaskTarget();
    const Picture out = Vertical(program, Horizontal(program, mask));
    double smallSum = 0;
    for (int i = -4; i <= 4; ++i) smallSum += std::exp(-i * i / 8.0);
    const double peak = 1.0 / (smallSum * smallSum);
    EXPECT_NEAR(out.At(30, 12)[1], peak, 1e-5);
    EXPECT_NEAR(out.At(32, 12)[1], peak * std::exp(-0.5), 1e-5);  // one sigma away
}

TEST_F(BlurPass, ConstantMaskStaysConstantUpToTheBorders) {
    ffglex::ShaderProgram& program = Program(vyrfx::kBlurFragmentShader);
    ASSERT_TRUE(program.IsReady());
    const Picture mask(kWidth, kHeight, {0.6, 0, 0, 0.3});
    const Picture out = Vertical(program, Horizontal(program, mask));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(fieldtest::NearRgba({0.6, 0.6, 0.6, 0.3}, out.At(x, y), 1e-5)) << "at " << x << ", " << y;
}

}  // namespace
