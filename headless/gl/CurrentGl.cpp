/*
 * Goes from the thread's current native context to its GlContext and that context's function
 * table.
 */
#include "headless/gl/CurrentGl.h"

#include "headless/gl/GlContext.h"

#include <stdexcept>
#include <string>

namespace headless {

const GlFunctions* findCurrentGl() {
    GlContext* context = findCurrentGlContext();
    // gl() loads the table on first use, so this can throw too.
    return context ? &context->gl() : nullptr;
}

const GlFunctions& currentGl(const char* user) {
    const GlFunctions* functions = findCurrentGl();
    if (!functions) throw std::runtime_error(std::string(user) + ": no GL context is current");
    return *functions;
}

}  // namespace headless
