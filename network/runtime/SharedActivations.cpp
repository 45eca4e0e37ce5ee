/*
 * Keeps one process-wide list of activation sets, keyed by GL context and network address and
 * counted by the handles that point at them. Acquiring tries the handle's own set, then a listed
 * one, and only then makes textures. Releasing counts down and unlists the set at zero. Both
 * compare against the context current at the call.
 */
#include "network/runtime/SharedActivations.h"

#include <algorithm>
#include <memory>

#include "platform/GlContextIdentity.h"

namespace network {

struct SharedActivationsEntry {
    platform::GlContextId context = nullptr;
    const NetworkDescription* network = nullptr;
    std::vector<TensorTexture> tensors;
    int references = 0;
};

namespace {

// No lock: every instance is called on the host's render thread.
std::vector<std::unique_ptr<SharedActivationsEntry>>& registry() {
    static auto* entries = new std::vector<std::unique_ptr<SharedActivationsEntry>>();
    return *entries;
}

void ReleaseTensors(std::vector<TensorTexture>& tensors) {
    for (TensorTexture& tensor : tensors) ReleaseTensorTexture(tensor);
    tensors.clear();
}

}  // namespace

const std::vector<TensorTexture>& SharedActivationsHandle::Tensors() const {
    static const std::vector<TensorTexture> none;
    return entry ? entry->tensors : none;
}

bool AcquireSharedActivations(SharedActivationsHandle& handle, const NetworkDescription& network,
                              const std::vector<bool>& written) {
    const platform::GlContextId context = platform::currentGlContext();
    // Acquiring again for the same context and network keeps the hold without counting it twice.
    if (handle.entry && handle.entry->context == context && handle.entry->network == &network) return true;
    ReleaseSharedActivations(handle);
    for (const std::unique_ptr<SharedActivationsEntry>& entry : registry()) {
        if (entry->context == context && entry->network == &network) {
            ++entry->references;
            handle.entry = entry.get();
            return true;
        }
    }
    auto entry = std::make_unique<SharedActivationsEntry>();
    entry->context = context;
    entry->network = &network;
    entry->references = 1;
    entry->tensors.assign(network.tensorCount, TensorTexture{});
    for (int t = 0; t < network.tensorCount; ++t) {
        // `written` needs at least tensorCount flags. It matters only when the set is made: a
        // later sharer gets the set as it stands.
        if (!written[t] && t != network.input) continue;
        const PlaneShape shape = ShapeOf(network.tensors[t]);
        if (!CreateTensorTexture(entry->tensors[t], shape.height, shape.width, shape.channels)) {
            // TensorTexture has no destructor, so the textures made so far are deleted by hand;
            // the unlisted entry frees itself.
            ReleaseTensors(entry->tensors);
            return false;
        }
    }
    // Moving the unique_ptr into the list leaves the entry at its heap address, so this raw
    // pointer stays valid.
    handle.entry = entry.get();
    registry().push_back(std::move(entry));
    return true;
}

void ReleaseSharedActivations(SharedActivationsHandle& handle) {
    SharedActivationsEntry* held = handle.entry;
    handle.entry = nullptr;
    // With two users, the first release leaves 1 and stops here; the second reaches 0 and removes
    // the set.
    if (!held || --held->references > 0) return;
    auto& entries = registry();
    auto it = std::find_if(entries.begin(), entries.end(), [held](const auto& e) { return e.get() == held; });
    if (it == entries.end()) return;
    // GL names belong to their context: deleted only while it is current, otherwise the textures
    // go away with their context.
    if (held->context == platform::currentGlContext()) ReleaseTensors(held->tensors);
    entries.erase(it);
}

int SharedActivationsUsers(const SharedActivationsHandle& handle) { return handle.entry ? handle.entry->references : 0; }

}  // namespace network
