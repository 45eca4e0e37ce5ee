// A small deterministic random number generator (SplitMix64): the same seed gives the same
// numbers on every platform and standard library, unlike std's distributions.
#pragma once

#include <cstdint>

namespace ffglhost::synth {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t nextBits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return double(nextBits() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int below(int count) { return int(unit() * count); }
    bool chance(double probability) { return unit() < probability; }

private:
    std::uint64_t state_;
};

// A hash of integer coordinates to [0, 1), for textures that must not depend on draw order.
inline double hashToUnit(std::int64_t x, std::int64_t y, std::uint64_t salt) {
    std::uint64_t h = std::uint64_t(x) * 0x8DA6B343ull ^ std::uint64_t(y) * 0xD8163841ull ^ salt * 0xCB1AB31Full;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace ffglhost::synth
