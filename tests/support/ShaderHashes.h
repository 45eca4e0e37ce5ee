// The shader library's hashes worked out on the processor, in single precision like the GPU,
// so that tests can predict what the GLSL hash11, hash21, hash22 and hash32 give for a point
// (a track id's layout, a tag's pseudo-text cells) without reading the shader's answer.
#pragma once

#include <array>
#include <cmath>

namespace vyrtest {

inline float Fract(float x) { return x - std::floor(x); }

// p = fract(0.1031 p); p *= p + 33.33; p *= p + p; fract(p)
inline float Hash11(float p) {
    p = Fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return Fract(p);
}

// The seed shared by hash21, hash22 and hash32: q = fract(vec3(p.x, p.y, p.x) * scale), then
// q += dot(q, shuffled q + 33.33). hash21 and hash22 shuffle as q.yzx, hash32 as q.yxz.
struct HashSeed {
    float x, y, z;
};

inline HashSeed SeedHash(float px, float py, std::array<float, 3> scale, bool yxzShuffle) {
    const float qx = Fract(px * scale[0]), qy = Fract(py * scale[1]), qz = Fract(px * scale[2]);
    const float sx = qy, sy = yxzShuffle ? qx : qz, sz = yxzShuffle ? qz : qx;
    const float d = qx * (sx + 33.33f) + qy * (sy + 33.33f) + qz * (sz + 33.33f);
    return {qx + d, qy + d, qz + d};
}

inline float Hash21(float px, float py) {
    const HashSeed q = SeedHash(px, py, {0.1031f, 0.1031f, 0.1031f}, false);
    return Fract((q.x + q.y) * q.z);
}

inline std::array<float, 2> Hash22(float px, float py) {
    const HashSeed q = SeedHash(px, py, {0.1031f, 0.1030f, 0.0973f}, false);
    return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y)};
}

inline std::array<float, 3> Hash32(float px, float py) {
    const HashSeed q = SeedHash(px, py, {0.1031f, 0.1030f, 0.0973f}, true);
    return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y), Fract((q.y + q.z) * q.x)};
}

// Distance on the 0..1 circle: a hash near 1 and one near 0 differ by rounding only.
inline float CircularDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::fmin(d, 1.0f - d);
}

}  // namespace vyrtest
