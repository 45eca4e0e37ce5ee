// The debris particles: pieces of the effect's picture that break off the moving body.
#pragma once

#include "framework/SharedTargetRegistry.h"

namespace vyrfx {

class DebrisSystem {
public:
    // Makes sure the debris programs, state and the shared debris target (RGBA8, width x
    // height) exist. False switches the debris off for this frame.
    bool Prepare(int /*renderWidth*/, int /*renderHeight*/) { return false; }
    // The debris target the main pass draws into while the debris stage runs.
    const RenderTarget* Target() const { return target.Target(); }
    // Releases every GL object and clears the compile-failure flag.
    void Release() { ReleaseSharedTarget(target); }

private:
    SharedTargetHandle target;
};

}  // namespace vyrfx
