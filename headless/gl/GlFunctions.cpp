/*
 * Fills the function table by expanding one lookup per entry of the HEADLESS_GL_FUNCTIONS list.
 */
#include "headless/gl/GlFunctions.h"

namespace headless {

bool GlFunctions::load(const GlFunctionFinder& find, std::string& missing) {
// For Viewport this looks up "glViewport". The first miss returns at once, leaving earlier entries
// set and later ones untouched.
#define HEADLESS_LOAD_GL_FUNCTION(type, name)                                       \
    name = reinterpret_cast<type>(find("gl" #name));                                 \
    if (!name) {                                                                      \
        missing = "gl" #name;                                                         \
        return false;                                                                 \
    }
    HEADLESS_GL_FUNCTIONS(HEADLESS_LOAD_GL_FUNCTION)
#undef HEADLESS_LOAD_GL_FUNCTION
    return true;
}

}  // namespace headless
