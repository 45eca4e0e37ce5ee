/*
 * Fills the table of GL function pointers, one lookup for each row of PREVIEW_GL_FUNCTIONS, and
 * stops at the first the context lacks, reporting it by full name, such as "glClear".
 */
#include "headless/commands/preview/PreviewGl.h"

namespace ffglhost::preview {

bool PreviewGl::load(Lookup lookup, std::string& missing) {
#define PREVIEW_LOAD_GL_FUNCTION(type, name)                  \
    name = reinterpret_cast<type>(lookup("gl" #name));         \
    if (!name) {                                               \
        missing = "gl" #name;                                  \
        return false;                                          \
    }
    PREVIEW_GL_FUNCTIONS(PREVIEW_LOAD_GL_FUNCTION)
#undef PREVIEW_LOAD_GL_FUNCTION
    return true;
}

}  // namespace ffglhost::preview
