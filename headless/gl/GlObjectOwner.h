// Remembers which GL context was current when a host object made its GL objects, so that a
// destructor can tell whether deleting them now would reach the right context. GL calls
// made with another context (or none) current would delete someone else's objects or fail.
#pragma once

#include "headless/gl/GlContext.h"

namespace headless {

class GlObjectOwner {
public:
    GlObjectOwner() : token_(currentGlContextToken()) {}

    bool hasContext() const { return token_ != nullptr; }
    // True when the context the objects were made in is current on this thread.
    bool isCurrent() const { return token_ != nullptr && currentGlContextToken() == token_; }
    GlContextToken token() const { return token_; }

private:
    GlContextToken token_;
};

// Says on stderr that an object was destroyed while its context was not current; its GL
// objects stay behind and go when their context is destroyed.
void reportAbandonedGlObjects(const char* what);

}  // namespace headless
