// A network's constants buffer, uploaded once per GL context: every runner of the same network
// in the same context shares it, and the last one to let go deletes it.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "network/model/NetworkDescription.h"

namespace network {

struct SharedConstantsEntry;

// A runner's hold on one shared constants buffer, or on none. Dropping it without
// ReleaseSharedConstants() leaves the entry counted (destructors make no GL call).
class SharedConstantsHandle {
public:
    SharedConstantsHandle() = default;
    SharedConstantsHandle(const SharedConstantsHandle&) = delete;
    SharedConstantsHandle& operator=(const SharedConstantsHandle&) = delete;

    // The held uniform buffer, or 0.
    GLuint Buffer() const;

private:
    friend bool AcquireSharedConstants(SharedConstantsHandle&, const NetworkDescription&, const std::vector<float>&);
    friend void ReleaseSharedConstants(SharedConstantsHandle&);
    friend int SharedConstantsUsers(const SharedConstantsHandle&);
    SharedConstantsEntry* entry = nullptr;
};

// Makes `handle` hold a uniform buffer of `network`'s packed constants `values` in the current
// GL context: shares the context's buffer of that network where there is one, else uploads
// them. False, with the handle empty, when the buffer cannot be made. Keeps the caller's
// uniform buffer binding.
bool AcquireSharedConstants(SharedConstantsHandle& handle, const NetworkDescription& network,
                            const std::vector<float>& values);
// Empties the handle; the last user of a buffer deletes it (when its context is current).
void ReleaseSharedConstants(SharedConstantsHandle& handle);
// For tests.
int SharedConstantsUsers(const SharedConstantsHandle& handle);

}  // namespace network
