// The GL state a plug-in is expected to leave as it found it after processing a frame:
// bound program, vertex array, buffers, textures (every target) and samplers, active texture
// unit, the usual capabilities, blending, masks, pixel storage, the framebuffer bindings,
// viewport and scissor box. Capture one before and one after
// a frame and compare them to catch plug-ins that leak state into their host.
#pragma once

#include <string>
#include <vector>

namespace headless {

struct GlStateSnapshot {
    struct Entry {
        std::string name;
        std::vector<long long> values;
    };
    std::vector<Entry> entries;

    // Needs a current GL context. Texture and sampler bindings are read for the first
    // `textureUnits` units, at most all the context has (the active unit is restored
    // afterwards).
    static GlStateSnapshot capture(int textureUnits = 8);
};

// One line per piece of state that differs: "GL_CURRENT_PROGRAM: 0 -> 3".
std::vector<std::string> differences(const GlStateSnapshot& before, const GlStateSnapshot& after);

}  // namespace headless
