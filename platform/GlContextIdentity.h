// Which GL context is current on this thread. Shared GL objects (linked programs, scratch
// targets) are kept per context, and this is the key they are kept under.
#pragma once

namespace platform {

// An opaque value that identifies the GL context current on the calling thread, or null when
// none is current. Only compared for equality; never dereferenced.
using GlContextId = const void*;

GlContextId currentGlContext();

}  // namespace platform
