// What a network's passes need from the warm-up (runtime/ProgramWarmup.h): the formats of the
// host's textures that the passes around a network read and draw into, the network's own pass
// programs as its runner compiles them, and the time slice per frame a plug-in gives the warm-up.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "network/model/NetworkDescription.h"
#include "network/runtime/ProgramWarmup.h"

namespace network {

// What the passes around a network read and draw into: the host's input texture and
// framebuffer, and the working size of the passes that read the network's result.
struct HostFormats {
    GLenum input = GL_RGBA8;
    int inputWidth = 1, inputHeight = 1;  // the input texture's (not only the picture's) size
    GLenum output = GL_RGBA8;
    int matteWidth = 1, matteHeight = 1;
};

// The formats of the host's `input` texture and of the colour buffer of `framebuffer` (0: the
// default one), the sizes left as they are. Keeps the caller's bindings.
void FindHostFormats(GLuint input, GLuint framebuffer, HostFormats& formats);

// A tensor of `network` as a pass reads it: its RGBA32F texture (TensorTexture.h), unfiltered.
WarmupSampler TensorRead(const char* name, int unit, const NetworkDescription& network, int tensor);

// Every pass program of `network` as NetworkRunner compiles and draws it.
std::vector<WarmupProgram> NetworkWarmupPrograms(const NetworkDescription& network);

// The time slice per frame the warm-up may spend: VYR_ALPHA_WARM_UP_MS where set (0: all of it
// in the first frame), else 0 for a host that renders offline (ffglqs/OfflineRender.h), whose
// every frame is then complete, else 4 ms. Read once per process.
double WarmupSliceMs();

}  // namespace network
