// Making GL programs ready without holding up a frame. Drivers compile a program when it is
// linked, when it is first drawn with (llvmpipe translates it to machine code then, for the
// formats it draws into and reads), or on threads of their own (GL_KHR_parallel_shader_compile);
// dozens of programs made in one frame are a stall of seconds on a software rasterizer.
//
// A part of the frame (a matte pass, the network) names the programs it will draw with and the
// formats of their pass; the warm-up, shared by every user in a GL context, starts their links
// and draws each once into a 1x1 target of its pass's formats, a slice of time per frame: it
// starts no new program once the slice is spent, so that a frame holds at most the slice and one
// program's link and first draw. Where the driver links on its own threads, every program is
// started at once and polled. A program is ready after its warm-up draw; a part may then compile
// its own copy (ffglex::ShaderProgram shares it by text in the context) and draw without a stall.
//
// The groups that want the fewest programs go first, so that cheap parts come on early.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "platform/GlContextIdentity.h"

namespace network {

// A sampler of a program and what its pass binds there: a width x height texture of `format`,
// read with `filter`. The warm-up draw reads a small texture of the same format and of the same
// kind of size (a power of two along each side or not: llvmpipe compiles a program for each).
// Format 0: the pass binds no texture there.
struct WarmupSampler {
    std::string name;
    int unit = 0;
    GLenum format = GL_RGBA32F;
    GLenum filter = GL_NEAREST;
    int width = 1;
    int height = 1;
};

// A uniform block of a program, backed in the warm-up draw by `bytes` of zeros at `binding`.
struct WarmupBlock {
    std::string name;
    int binding = 0;
    int bytes = 0;
};

// One program as its pass uses it.
struct WarmupProgram {
    std::string vertex;
    std::string fragment;
    GLenum targetFormat = GL_RGBA32F;  // the colour attachments the pass draws into
    int targets = 1;                   // how many (fragment outputs 0, 1, ...)
    std::vector<WarmupSampler> samplers;
    std::vector<WarmupBlock> blocks;
};

struct WarmupEntry;

// The programs one part of the frame needs, in the GL context current when requested. Copying
// is not allowed; the destructor makes no GL call (Release() first, with the context current).
class WarmupGroup {
public:
    WarmupGroup() = default;
    ~WarmupGroup();
    WarmupGroup(const WarmupGroup&) = delete;
    WarmupGroup& operator=(const WarmupGroup&) = delete;

    // Asks for `programs` in the current context (the same program asked for by several groups
    // or instances is warmed up once). Then gives up what the group asked for before (a
    // program in both lists stays as it is).
    void Request(const std::vector<WarmupProgram>& programs);
    // Gives up the group's programs; the last user of a program releases it.
    void Release();

    bool Requested() const { return !entries.empty(); }
    // Every program linked and drawn once. False for a group that asked for nothing.
    bool Ready() const;
    // A program did not compile or link (reported once, by the linker).
    bool Failed() const;
    // Programs not yet ready (failed ones included).
    int Remaining() const;

private:
    platform::GlContextId context = nullptr;
    std::vector<WarmupEntry*> entries;
};

// What one Advance() did, for tests and benchmarks.
struct WarmupSlice {
    int started = 0;  // links started
    int drawn = 0;    // programs drawn for the first time (now ready)
    double ms = 0.0;  // time spent
    // When each program step began, measured from the slice's start: every one begins inside
    // the slice.
    std::vector<double> stepStartsMs;
    double longestStepMs = 0.0;
};

// Does the current context's warm-up work for up to `sliceMs` (a step begun inside the slice
// is finished: a link and a first draw); 0 or less does all of it now, waiting for links the
// driver runs on its own threads. Hands the caller's GL bindings back as they were.
WarmupSlice AdvanceWarmup(double sliceMs);

// Programs of the current context still being warmed up.
int PendingWarmups();

}  // namespace network
