// The current GL context on Windows: WGL's own answer.
#include "GlContextIdentity.h"

#include <windows.h>

namespace platform {
GlContextId currentGlContext() { return wglGetCurrentContext(); }
}  // namespace platform

