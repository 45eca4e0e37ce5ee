// The GL function table of the context current on this thread, for code that is handed no
// context and draws in whichever one the caller made current.
#pragma once

#include "headless/gl/GlFunctions.h"

namespace headless {

// The table of the context current on this thread, if that context was made by GlContext;
// null otherwise (no context current, or one made elsewhere).
const GlFunctions* findCurrentGl();

// The same, for code that needs a context: throws std::runtime_error naming `user` when there
// is none.
const GlFunctions& currentGl(const char* user);

}  // namespace headless
