/*
 * Fills a context's table of GL entry points and finds the table belonging to the current context.
 */
#include "headless/GlFunctions.h"

#include "headless/GlContext.h"

#include <stdexcept>
#include <string>

namespace headless {

// Stops at the first name not found and reports it in `missing` with its "gl" prefix. Entries
// loaded before it stay set, so a false result leaves a partly filled table.
bool GlFunctions::load(const GlContext& context, std::string& missing) {
#define HEADLESS_LOAD_GL_FUNCTION(type, name)                                       \
    name = reinterpret_cast<type>(context.findGlFunction("gl" #name));               \
    if (!name) {                                                                      \
        missing = "gl" #name;                                                         \
        return false;                                                                 \
    }
    HEADLESS_GL_FUNCTIONS(HEADLESS_LOAD_GL_FUNCTION)
#undef HEADLESS_LOAD_GL_FUNCTION
    return true;
}

const GlFunctions* findCurrentGl() {
    GlContext* context = findCurrentGlContext();
    return context ? &context->gl() : nullptr;
}

// Throwing variant of findCurrentGl; `user` prefixes the message to identify the caller.
const GlFunctions& currentGl(const char* user) {
    const GlFunctions* functions = findCurrentGl();
    if (!functions) throw std::runtime_error(std::string(user) + ": no GL context is current");
    return *functions;
}

}  // namespace headless
