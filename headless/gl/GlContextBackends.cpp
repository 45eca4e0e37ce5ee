/*
 * Helpers the backends share: whole-word search in extension lists, and the error text for a
 * backend of another system.
 */
#include "headless/gl/GlContextBackends.h"

#include <cstring>

namespace headless::backends {

bool hasExtension(const char* extensionList, const char* name) {
    if (!extensionList) return false;
    const std::size_t length = std::strlen(name);
    // A hit inside a longer name does not count: "EGL_KHR_image" is passed over in
    // "EGL_KHR_image_base" and the search goes on behind it.
    for (const char* at = extensionList; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == extensionList || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

std::string backendOfAnotherSystem(GlBackend backend, const char* systemName) {
    return std::string("cannot create an OpenGL context with ") + glBackendName(backend) + ": the " +
           glBackendName(backend) + " backend exists only on " + systemName;
}

}  // namespace headless::backends
