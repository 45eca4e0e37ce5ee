/*
 * Prints the stderr notice a destructor falls back on when it cannot delete its GL objects; makes
 * no GL call itself.
 */
#include "headless/gl/GlObjectOwner.h"

#include <cstdio>

namespace headless {

void reportAbandonedGlObjects(const char* what) {
    std::fprintf(stderr,
                 "headless: %s destroyed while its GL context was not current; call release() with the "
                 "context current. Its GL objects are left to the context.\n",
                 what);
}

}  // namespace headless
