// The shapes the synthetic people are drawn with: capsules (a segment swept by a disc; a
// disc when both ends meet) in pixel coordinates, y down, with a clothing look.
#pragma once

#include <cstdint>

namespace ffglhost::synth {

struct Colour {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

enum class Pattern { Plain, Stripes, Checks, Speckles };

struct Look {
    Colour colour;
    Pattern pattern = Pattern::Plain;
    double patternPeriod = 0.05;  // in body heights
    std::uint64_t salt = 0;       // varies speckles between people
};

struct Capsule {
    double ax = 0.0, ay = 0.0;  // one end, pixels
    double bx = 0.0, by = 0.0;  // the other end
    double radius = 1.0;        // pixels
    Look look;
};

}  // namespace ffglhost::synth
