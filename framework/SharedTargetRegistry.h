// Per-frame scratch targets shared by every instance drawing at the same size in the same GL
// context. A target's content lives only from the pass that draws it to the pass that consumes
// it within one instance's frame, so instances can take turns with one target.
#pragma once

#include <cstddef>

#include "framework/RenderTarget.h"
#include "platform/GlContextIdentity.h"

namespace vyrfx {

struct SharedTargetEntry;

// An instance's slot for one shared target (one per use: the scaled target, the debris
// target). Holds one registry entry or none. Dropping a handle without Release() leaves the
// entry counted (destructors make no GL call).
class SharedTargetHandle {
public:
    SharedTargetHandle() = default;
    SharedTargetHandle(const SharedTargetHandle&) = delete;
    SharedTargetHandle& operator=(const SharedTargetHandle&) = delete;

    bool Holds() const { return entry != nullptr; }
    // The held target, or null.
    const RenderTarget* Target() const;

private:
    friend bool AcquireSharedTarget(SharedTargetHandle&, int, int);
    friend void ReleaseSharedTarget(SharedTargetHandle&);
    friend int SharedTargetUsers(const SharedTargetHandle&);
    SharedTargetEntry* entry = nullptr;
};

// Makes `handle` hold an RGBA8 target of width x height in the current GL context: keeps what
// it holds when that already fits, else shares a fitting entry, else creates one. False (handle
// empty) when the target cannot be created.
bool AcquireSharedTarget(SharedTargetHandle& handle, int width, int height);
// Empties the handle; the last user of an entry deletes its target.
void ReleaseSharedTarget(SharedTargetHandle& handle);

// For tests and diagnostics.
std::size_t SharedTargetEntryCount();
int SharedTargetUsers(const SharedTargetHandle& handle);

}  // namespace vyrfx
