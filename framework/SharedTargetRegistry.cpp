/*
 * Lends out RGBA8 targets from one process-wide, reference-counted list, matched by GL context and
 * exact size. Acquiring tries the handle's own entry first, then the first match in the list, then
 * a new target; releasing lowers the count, and the last user takes the entry out of the list.
 * Both compare against the context that is current at the call, so the caller's context has to be
 * current before either one.
 */
#include "framework/SharedTargetRegistry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vyrfx {

// Handles keep raw pointers to entries. The list stores each one behind a unique_ptr, so its
// address stays the same when the vector grows or another entry is erased.
struct SharedTargetEntry {
    platform::GlContextId context = nullptr;
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;
    // Number of handles that point here. A listed entry has at least 1, because creation starts at
    // 1 and the release that reaches 0 erases it.
    int references = 0;
    RenderTarget target;
};

namespace {
// Insertion order matters for which entry a new user joins. No lock: every instance is called
// on the host's render thread.
std::vector<std::unique_ptr<SharedTargetEntry>>& registry() {
    // Allocated once and never deleted, so process exit destroys no entry that a handle may still
    // point to.
    static auto* entries = new std::vector<std::unique_ptr<SharedTargetEntry>>();
    return *entries;
}

// Sizes must match exactly: a 1920 x 1080 request does not join a 1920 x 1088 entry. The context
// is compared too, since the target's framebuffer name means nothing in a context that did not
// create it.
bool fits(const SharedTargetEntry& entry, platform::GlContextId context, int width, int height) {
    return entry.context == context && entry.width == width && entry.height == height &&
           entry.internalFormat == GL_RGBA8 && entry.target.Exists();
}
}  // namespace

const RenderTarget* SharedTargetHandle::Target() const { return entry ? &entry->target : nullptr; }

bool AcquireSharedTarget(SharedTargetHandle& handle, int width, int height) {
    const platform::GlContextId context = platform::currentGlContext();
    if (handle.entry && fits(*handle.entry, context, width, height)) return true;
    // Giving up the old entry before the search means that a sole user who resizes frees the old
    // target before the new one is created. It also leaves the handle empty if creation fails
    // below.
    ReleaseSharedTarget(handle);

    for (const std::unique_ptr<SharedTargetEntry>& entry : registry()) {
        if (fits(*entry, context, width, height)) {
            ++entry->references;
            handle.entry = entry.get();
            return true;
        }
    }
    auto entry = std::make_unique<SharedTargetEntry>();
    entry->context = context;
    entry->width = width;
    entry->height = height;
    entry->references = 1;
    // On failure the entry is neither listed nor in the handle yet, so the local unique_ptr frees
    // it and no count is left behind.
    if (!CreateRenderTarget(entry->target, width, height, GL_RGBA8)) return false;
    // The pointer is taken before the move, which leaves the local `entry` null.
    handle.entry = entry.get();
    registry().push_back(std::move(entry));
    return true;
}

void ReleaseSharedTarget(SharedTargetHandle& handle) {
    SharedTargetEntry* held = handle.entry;
    handle.entry = nullptr;
    // An empty handle stops here, so releasing twice is harmless. With two users the first release
    // lowers the count to 1 and returns; the second reaches 0 and goes on to delete.
    if (!held || --held->references > 0) return;
    auto& entries = registry();
    auto it = std::find_if(entries.begin(), entries.end(), [held](const auto& e) { return e.get() == held; });
    if (it == entries.end()) return;
    // GL names belong to their context: only delete while that context is current, otherwise
    // the target goes away with its context.
    if (held->context == platform::currentGlContext()) ReleaseRenderTarget(held->target);
    // This destroys the entry, so `held` dangles from here on; the GL objects have to be dealt
    // with before it.
    entries.erase(it);
}

std::size_t SharedTargetEntryCount() { return registry().size(); }

int SharedTargetUsers(const SharedTargetHandle& handle) { return handle.entry ? handle.entry->references : 0; }

}  // namespace vyrfx
