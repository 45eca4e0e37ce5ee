// A network's activations, made once per GL context: every runner of the same network in the same
// context draws into them. They are scratch: a run writes each before it reads it (the caller
// fills the input first), and a runner's result is read before another runner in the context
// runs, as instances drawn one after another in a host's frame do. The last user deletes them.
#pragma once

#include <vector>

#include "network/model/NetworkDescription.h"
#include "network/runtime/TensorTexture.h"

namespace network {

struct SharedActivationsEntry;

// A runner's hold on one shared set of activations, or on none. Dropping it without
// ReleaseSharedActivations() leaves the set counted (destructors make no GL call).
class SharedActivationsHandle {
public:
    SharedActivationsHandle() = default;
    SharedActivationsHandle(const SharedActivationsHandle&) = delete;
    SharedActivationsHandle& operator=(const SharedActivationsHandle&) = delete;

    // The tensors by index (empty ones for tensors no pass writes), or none when empty.
    const std::vector<TensorTexture>& Tensors() const;

private:
    friend bool AcquireSharedActivations(SharedActivationsHandle&, const NetworkDescription&, const std::vector<bool>&);
    friend void ReleaseSharedActivations(SharedActivationsHandle&);
    friend int SharedActivationsUsers(const SharedActivationsHandle&);
    SharedActivationsEntry* entry = nullptr;
};

// Makes `handle` hold the activations of `network` in the current GL context: the tensors it
// writes (`written`) and its input. Shares the context's set where there is one; false, with the
// handle empty and nothing left behind, when GL refuses a texture. Keeps the caller's bindings.
bool AcquireSharedActivations(SharedActivationsHandle& handle, const NetworkDescription& network,
                              const std::vector<bool>& written);
// Empties the handle; the last user of a set deletes it (when its context is current).
void ReleaseSharedActivations(SharedActivationsHandle& handle);
// For tests.
int SharedActivationsUsers(const SharedActivationsHandle& handle);

}  // namespace network
