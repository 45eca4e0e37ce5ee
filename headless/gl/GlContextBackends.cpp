#include "headless/gl/GlContextBackends.h"

namespace headless::backends {

std::string backendOfAnotherSystem(GlBackend backend, const char* systemName) {
    return std::string("cannot create an OpenGL context with ") + glBackendName(backend) + ": the " +
           glBackendName(backend) + " backend exists only on " + systemName;
}

}  // namespace headless::backends
