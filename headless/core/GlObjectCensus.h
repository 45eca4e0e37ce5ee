// How many GL objects of each kind are alive in the current context, found by asking glIs*
// about every name in 1..nameRange (GL has no call that lists objects). Drivers hand out
// small names and reuse freed ones, so a range of a few thousand sees every object a plug-in
// makes. Taken before a plug-in is instantiated and after it is de-instantiated, two censuses
// show what it left behind.
#pragma once

#include <string>
#include <vector>

namespace headless {

struct GlObjectCensus {
    struct Kind {
        std::string name;  // "textures", "framebuffers", ...
        long count = 0;
    };
    std::vector<Kind> kinds;  // always the same kinds in the same order
    // What the 2D textures (every level: width x height x the bits of their components) and the
    // buffers hold, in bytes.
    long long textureBytes = 0;
    long long bufferBytes = 0;

    // Needs a current GL context made by GlContext. Hands its bindings back as they were.
    static GlObjectCensus take(unsigned nameRange = 4096);
};

// "textures +1, programs +2": the kinds whose count grew from `before` to `after`; empty if none.
std::string growth(const GlObjectCensus& before, const GlObjectCensus& after);

}  // namespace headless
