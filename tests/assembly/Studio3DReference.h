// The studio-3D relighting (make3DPM and its rim tube rimTube3) and the relief lighting vol3D
// worked out on the processor from their formulas, for comparison with the library as the
// plug-in compiles it. Textures are read the way GL_NEAREST with clamp-to-edge reads them, so
// that the reference sees exactly the texels the GL sees; every read also notes how close it
// came to a texel edge, where the two could pick different texels.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "ShaderHashes.h"

namespace vyrtest {

struct D2 {
    double x, y;
};
struct D3 {
    double x, y, z;
};
using D4 = std::array<double, 4>;

// A texture of float texels, filled at its texel centres, read with nearest filtering.
class NearestTexture {
public:
    NearestTexture(int width, int height, const std::function<std::array<float, 4>(float u, float v)>& atCentre);

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<float>& Texels() const { return texels; }  // RGBA, bottom row first

    // The texel GL_NEAREST picks at (u, v), clamped to the edge.
    D4 Read(D2 uv) const;

    // Smallest distance, in texels, of any read since the last reset from an inner texel edge.
    double EdgeMargin() const { return edgeMargin; }
    void ResetEdgeMargin() const { edgeMargin = 1.0; }

private:
    int Index(double coordinate, int size) const;

    int width, height;
    std::vector<float> texels;
    mutable double edgeMargin = 1.0;
};

// What the library reads besides its arguments.
struct LibraryInputs {
    const NearestTexture* maskField;   // r mask, g small blur, b large blur, a luma
    const NearestTexture* physField;   // rg body velocity
    const NearestTexture* input;       // premultiplied input picture
    D2 maxUV{1, 1};
    D2 resolution{1, 1};
    D2 fieldTexel{1, 1};
    double time = 0;
    // fbm2 as the rim's wobble reads it; the reference's own Fbm2 when empty.
    std::function<double(float x, float y)> fbm2;
};

// Value noise and its five-octave sum, evaluated in single precision in the order of the GLSL
// text: their hash (hash21, ShaderHashes.h) takes the fraction of products in the thousands,
// where the rounding of each step shows in the result.
float ValueNoise(float x, float y);
float Fbm2(float x, float y);

D4 RimTube3(const LibraryInputs& in, D2 uv, double width, D3 c0, D3 c1, D3 hi, double gloss, double inset,
            double lumpy);
D4 Make3DPM(const LibraryInputs& in, const D4& fx, D2 uv, double relief, double edge, double shadow);
// The wrapper's studio-3D stage: make3DPM with relief, edge and shadow 0.9, 0.6 and 0.7 times
// Studio_3D, above 0.001 only.
D4 Studio3DStage(const LibraryInputs& in, const D4& fx, D2 uv, double studio3D);

D3 Vol3D(const LibraryInputs& in, D3 col, D2 uv, double amt);
D4 Vol3DPM(const LibraryInputs& in, const D4& pm, D2 uv, double amt);

}  // namespace vyrtest
