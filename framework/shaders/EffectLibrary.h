// The effect shader library: one fixed GLSL text placed into every effect's main program after
// the feature block and the safe-math block and before the effect's own code.
#pragma once

#include <string>
#include <vector>

namespace vyrfx {

struct ShaderTextGroup {
    const char* name;  // e.g. "noise", for diagnostics and tests
    const char* text;
};

// The library's groups in text order.
const std::vector<ShaderTextGroup>& EffectLibraryGroups();

// The groups concatenated: begins with a newline and the "VyrFX common" banner line.
const std::string& EffectLibraryText();

}  // namespace vyrfx
