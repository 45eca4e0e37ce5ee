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

    // Needs a current GL context made by GlContext.
    static GlObjectCensus take(unsigned nameRange = 4096);
};

// "textures +1, programs +2": the kinds whose count grew from `before` to `after`; empty if none.
std::string growth(const GlObjectCensus& before, const GlObjectCensus& after);

}  // namespace headless
