// The matte's refinement on crafted inputs, in-process: a picture with a sharp vertical edge and a
// network probability whose edge lies a texel beside it. The GL passes (gather, guided filter,
// composite) must give the matte of a guided filter worked out here in double precision from its
// definition (box means of the guide, the input and their products; a = cov / (var + eps),
// b = mean(p) - a mean(I), both box-averaged again; q = A I + B), and that matte's edge must sit
// on the picture's edge rather than the network's.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GlTestSupport.h"
#include "ffglex/ScopedBindings.h"
#include "matting/MattePass.h"
#include "matting/MatteRefiner.h"
#include "matting/NetworkNames.h"

namespace {

constexpr int kWidth = 64, kHeight = 16;
constexpr int kPictureEdge = 32;  // first bright column
constexpr int kNetworkEdge = 31;  // first column the network calls a person
constexpr int kRadius = 2;        // the refiner's window at this width
constexpr double kEpsilon = 0.002;

using Plane = std::vector<double>;  // kWidth x kHeight, row by row

double At(const Plane& plane, int x, int y) {
    return plane[static_cast<std::size_t>(std::clamp(y, 0, kHeight - 1)) * kWidth + std::clamp(x, 0, kWidth - 1)];
}

// Mean over the (2r+1) x (2r+1) window, edges clamped as the texture reads clamp them.
Plane BoxMean(const Plane& plane) {
    Plane out(plane.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double sum = 0.0;
            for (int dy = -kRadius; dy <= kRadius; ++dy)
                for (int dx = -kRadius; dx <= kRadius; ++dx) sum += At(plane, x + dx, y + dy);
            out[static_cast<std::size_t>(y) * kWidth + x] = sum / ((2 * kRadius + 1) * (2 * kRadius + 1));
        }
    return out;
}

Plane Product(const Plane& a, const Plane& b) {
    Plane out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] * b[i];
    return out;
}

// The guided filter's output q for guide I and input p.
Plane GuidedFilter(const Plane& guide, const Plane& input) {
    const Plane meanI = BoxMean(guide), meanP = BoxMean(input);
    const Plane meanIP = BoxMean(Product(guide, input)), meanII = BoxMean(Product(guide, guide));
    Plane a(guide.size()), b(guide.size());
    for (std::size_t i = 0; i < guide.size(); ++i) {
        a[i] = (meanIP[i] - meanI[i] * meanP[i]) / (meanII[i] - meanI[i] * meanI[i] + kEpsilon);
        b[i] = meanP[i] - a[i] * meanI[i];
    }
    const Plane meanA = BoxMean(a), meanB = BoxMean(b);
    Plane q(guide.size());
    for (std::size_t i = 0; i < guide.size(); ++i) q[i] = meanA[i] * guide[i] + meanB[i];
    return q;
}

class GuidedMatte : public vyrtest::GlTest {};

TEST_F(GuidedMatte, EdgesFollowThePictureAsTheGuidedFilterDefinesThem) {
    Plane guide(static_cast<std::size_t>(kWidth) * kHeight), network(guide.size());
    std::vector<float> frame(guide.size() * 4), tensor(guide.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            guide[i] = x >= kPictureEdge ? 0.9 : 0.1;
            network[i] = x >= kNetworkEdge ? 1.0 : 0.0;
            for (int c = 0; c < 3; ++c) frame[i * 4 + c] = static_cast<float>(guide[i]);
            frame[i * 4 + 3] = 1.0f;
            tensor[i] = static_cast<float>(network[i]);  // the same in every row, so either row order
        }
    const GLuint frameTexture = vyrtest::CreateFloatTexture(kWidth, kHeight, frame);
    matting::TensorTexture probability;
    ASSERT_TRUE(matting::CreateTensorTexture(probability, kHeight, kWidth, 1));
    matting::UploadTensor(probability, tensor);

    // The matte at the frame's own size: gathering and the composite read texel centres, so
    // what reaches the guided filter is the crafted probability and the grey itself.
    matting::MatteRefiner refiner;
    ASSERT_TRUE(refiner.Initialise(kWidth, kHeight));
    const matting::FrameInput input{frameTexture, 1.0f, 1.0f, kWidth, kHeight};
    std::vector<float> drawn;
    {
        matting::MatteStateGuard guard;
        refiner.Gather(input, &probability, nullptr, 1.0f);
        refiner.Refine(0.0f);
    }
    matting::MatteTarget output;
    ASSERT_TRUE(matting::CreateMatteTarget(output, kWidth, kHeight));
    // The matte as grey at threshold 0.5 with `softness`.
    auto composite = [&](float softness) {
        {
            ffglex::ScopedFBOBinding binding(output.framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
            ffglex::ScopedViewport viewport(0, 0, kWidth, kHeight);
            matting::MatteLook look;
            look.softness = softness;
            look.showMatte = true;
            refiner.Composite(input, look);
        }
        std::vector<float> pixels(guide.size() * 4);
        ffglex::ScopedFBOBinding binding(output.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    };
    drawn = composite(0.0f);
    // Softness 1 at threshold 0.5 is a smoothstep over the whole of [0, 1]: q's own values show.
    const std::vector<float> soft = composite(1.0f);

    const Plane q = GuidedFilter(guide, network);
    int settled = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            if (std::abs(q[i] - 0.5) < 1e-3) continue;  // too close to the threshold to call
            ++settled;
            EXPECT_EQ(drawn[i * 4], q[i] > 0.5 ? 1.0f : 0.0f) << "column " << x << ", row " << y << ", q " << q[i];
        }
    EXPECT_GT(settled, kWidth * kHeight * 9 / 10);
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double t = std::clamp(q[i], 0.0, 1.0);
        EXPECT_NEAR(soft[i * 4], t * t * (3.0 - 2.0 * t), 1e-4) << "pixel " << i;
    }
    // The network said column 31 is a person; the picture's edge, which the matte follows, says
    // it is not.
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(drawn[(static_cast<std::size_t>(y) * kWidth + kNetworkEdge) * 4], 0.0f) << "row " << y;
        EXPECT_EQ(drawn[(static_cast<std::size_t>(y) * kWidth + kPictureEdge) * 4], 1.0f) << "row " << y;
    }

    refiner.Release();
    matting::ReleaseMatteTarget(output);
    matting::ReleaseTensorTexture(probability);
    glDeleteTextures(1, &frameTexture);
}

}  // namespace
