/*
 * Keeps a process-wide list of uniform buffers, each shared by the handles that ask for the same
 * texels of the same network in the same GL context. Acquiring hashes the texels, tries the
 * handle's own entry, then the list, and uploads only when neither matches. Releasing counts down
 * and removes the entry at zero.
 */
#include "network/runtime/SharedConstants.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "ffglex/ScopedBindings.h"
#include "platform/GlContextIdentity.h"

namespace network {

struct SharedConstantsEntry {
    platform::GlContextId context = nullptr;
    const NetworkDescription* network = nullptr;
    std::uint64_t contentHash = 0;  // of the texels: a description at a reused address is another network
    std::size_t size = 0;
    GLuint buffer = 0;
    int references = 0;

    // The hash and the float count stand in for a comparison of the texels themselves, of which
    // the entry keeps no copy.
    bool Holds(platform::GlContextId inContext, const NetworkDescription& of, std::uint64_t hash, std::size_t count) const {
        return context == inContext && network == &of && contentHash == hash && size == count;
    }
};

namespace {
// No lock: every instance is called on the host's render thread.
std::vector<std::unique_ptr<SharedConstantsEntry>>& registry() {
    // Never deleted, so no destructor runs over the list at process exit.
    static auto* entries = new std::vector<std::unique_ptr<SharedConstantsEntry>>();
    return *entries;
}
}  // namespace

namespace {
// FNV-1a over the texels' bytes.
std::uint64_t HashOf(const std::vector<float>& texels) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(texels.data());
    // Works on bit patterns, not float values: 0.0 and -0.0 hash differently. The unsigned product
    // wraps modulo 2^64, as the hash needs.
    for (std::size_t i = 0; i < texels.size() * sizeof(float); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
}  // namespace

GLuint SharedConstantsHandle::Buffer() const { return entry ? entry->buffer : 0; }

bool AcquireSharedConstants(SharedConstantsHandle& handle, const NetworkDescription& network,
                            const std::vector<float>& texels) {
    const platform::GlContextId context = platform::currentGlContext();
    // Computed on every call, even when the handle already fits, so the cost grows with the number
    // of texels.
    const std::uint64_t hash = HashOf(texels);
    if (handle.entry && handle.entry->Holds(context, network, hash, texels.size())) return true;
    ReleaseSharedConstants(handle);
    for (const std::unique_ptr<SharedConstantsEntry>& entry : registry()) {
        if (entry->Holds(context, network, hash, texels.size())) {
            ++entry->references;
            handle.entry = entry.get();
            return true;
        }
    }
    // No entry of size 0 is ever listed, so empty texels always end here, with the handle already
    // emptied.
    if (texels.empty()) return false;
    auto entry = std::make_unique<SharedConstantsEntry>();
    entry->context = context;
    entry->network = &network;
    entry->contentHash = hash;
    entry->size = texels.size();
    entry->references = 1;
    glGenBuffers(1, &entry->buffer);
    // The entry is not listed yet and the handle is still empty, so there is nothing to undo.
    if (entry->buffer == 0) return false;
    {
        ffglex::ScopedBufferBinding binding(GL_UNIFORM_BUFFER, entry->buffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(texels.size() * sizeof(float)), texels.data(),
                     GL_STATIC_DRAW);
    }
    // Taken before the move below, which empties `entry` but leaves the object where it is.
    handle.entry = entry.get();
    registry().push_back(std::move(entry));
    return true;
}

void ReleaseSharedConstants(SharedConstantsHandle& handle) {
    SharedConstantsEntry* held = handle.entry;
    handle.entry = nullptr;
    if (!held || --held->references > 0) return;
    auto& entries = registry();
    auto it = std::find_if(entries.begin(), entries.end(), [held](const auto& e) { return e.get() == held; });
    if (it == entries.end()) return;
    // GL names belong to their context: deleted only while it is current, otherwise the buffer
    // goes away with its context.
    if (held->context == platform::currentGlContext() && held->buffer != 0) glDeleteBuffers(1, &held->buffer);
    entries.erase(it);
}

int SharedConstantsUsers(const SharedConstantsHandle& handle) { return handle.entry ? handle.entry->references : 0; }

}  // namespace network
