/*
 * Keeps a process-wide list of constants textures, each counted by the handles that hold it.
 * Acquiring looks first at the handle's own entry, then through the list, and uploads a texture
 * when neither matches; releasing lowers the count and removes the entry at zero. An entry matches
 * on context, description address, content hash and texel data size together, so acquiring again
 * with unchanged arguments makes no new texture but still hashes all the texels.
 */
#include "matting/runtime/SharedConstants.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "matting/runtime/FloatTexture.h"
#include "platform/GlContextIdentity.h"

namespace matting {

struct SharedConstantsEntry {
    platform::GlContextId context = nullptr;
    const NetworkDescription* network = nullptr;
    std::uint64_t contentHash = 0;  // of the texels: a description at a reused address is another network
    std::size_t size = 0;
    GLuint texture = 0;
    int references = 0;

    bool Holds(platform::GlContextId inContext, const NetworkDescription& of, std::uint64_t hash, std::size_t count) const {
        return context == inContext && network == &of && contentHash == hash && size == count;
    }
};

namespace {
// No lock: every instance is called on the host's render thread.
std::vector<std::unique_ptr<SharedConstantsEntry>>& registry() {
    // Allocated once and not destroyed at exit, so no entry is torn down during process shutdown.
    // Entries sit behind unique_ptr because handles keep raw pointers to them, which must stay
    // valid when the vector grows.
    static auto* entries = new std::vector<std::unique_ptr<SharedConstantsEntry>>();
    return *entries;
}
}  // namespace

namespace {
// FNV-1a over the texels' bytes.
std::uint64_t HashOf(const std::vector<float>& texels) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(texels.data());
    for (std::size_t i = 0; i < texels.size() * sizeof(float); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
}  // namespace

GLuint SharedConstantsHandle::Texture() const { return entry ? entry->texture : 0; }

bool AcquireSharedConstants(SharedConstantsHandle& handle, const NetworkDescription& network, int width, int height,
                            const std::vector<float>& texels) {
    const platform::GlContextId context = platform::currentGlContext();
    const std::uint64_t hash = HashOf(texels);
    if (handle.entry && handle.entry->Holds(context, network, hash, texels.size())) return true;
    // The handle holds nothing or a different entry, so its old count is given up first; from here
    // on a failing return leaves the handle empty.
    ReleaseSharedConstants(handle);
    for (const std::unique_ptr<SharedConstantsEntry>& entry : registry()) {
        if (entry->Holds(context, network, hash, texels.size())) {
            ++entry->references;
            handle.entry = entry.get();
            return true;
        }
    }
    // Four floats a texel: a 1024 x 2 texture needs 8192 of them. A longer vector passes.
    if (texels.size() < static_cast<std::size_t>(width) * height * 4) return false;
    auto entry = std::make_unique<SharedConstantsEntry>();
    entry->context = context;
    entry->network = &network;
    entry->contentHash = hash;
    entry->size = texels.size();
    entry->references = 1;
    entry->texture = CreateFloatTexture(width, height, GL_NEAREST, texels.data());
    if (entry->texture == 0) return false;
    handle.entry = entry.get();
    registry().push_back(std::move(entry));
    return true;
}

void ReleaseSharedConstants(SharedConstantsHandle& handle) {
    SharedConstantsEntry* held = handle.entry;
    handle.entry = nullptr;
    // With two holders the first release leaves a count of one and stops here; the second brings
    // it to zero and goes on to delete.
    if (!held || --held->references > 0) return;
    auto& entries = registry();
    auto it = std::find_if(entries.begin(), entries.end(), [held](const auto& e) { return e.get() == held; });
    if (it == entries.end()) return;
    // GL names belong to their context: deleted only while it is current, otherwise the texture
    // goes away with its context.
    if (held->context == platform::currentGlContext() && held->texture != 0) glDeleteTextures(1, &held->texture);
    entries.erase(it);
}

int SharedConstantsUsers(const SharedConstantsHandle& handle) { return handle.entry ? handle.entry->references : 0; }

}  // namespace matting
