// The OpenGL 4.1 core entry points the host calls. glvnd's libOpenGL exports the core
// functions directly, so declaring the prototypes is enough: no loader is involved.
// Only the 4.1 core API is used anywhere in the host, so that it behaves like hosts on
// macOS, which stop at 4.1.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
