// A network's constants texture, uploaded once per GL context: every runner of the same network
// in the same context shares it, and the last one to let go deletes it.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "matting/model/NetworkDescription.h"

namespace matting {

struct SharedConstantsEntry;

// A runner's hold on one shared constants texture, or on none. Dropping it without
// ReleaseSharedConstants() leaves the entry counted (destructors make no GL call).
class SharedConstantsHandle {
public:
    SharedConstantsHandle() = default;
    SharedConstantsHandle(const SharedConstantsHandle&) = delete;
    SharedConstantsHandle& operator=(const SharedConstantsHandle&) = delete;

    // The held texture, or 0.
    GLuint Texture() const;

private:
    friend bool AcquireSharedConstants(SharedConstantsHandle&, const NetworkDescription&, int, int,
                                       const std::vector<float>&);
    friend void ReleaseSharedConstants(SharedConstantsHandle&);
    friend int SharedConstantsUsers(const SharedConstantsHandle&);
    SharedConstantsEntry* entry = nullptr;
};

// Makes `handle` hold the constants texture of `network` (width x height RGBA32F texels) in the
// current GL context: shares the context's texture of that network where there is one, else
// uploads `texels`. False, with the handle empty, when the texture cannot be made.
bool AcquireSharedConstants(SharedConstantsHandle& handle, const NetworkDescription& network, int width, int height,
                            const std::vector<float>& texels);
// Empties the handle; the last user of a texture deletes it (when its context is current).
void ReleaseSharedConstants(SharedConstantsHandle& handle);
// For tests.
int SharedConstantsUsers(const SharedConstantsHandle& handle);

}  // namespace matting
