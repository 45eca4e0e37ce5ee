// Lifecycle churn at length: instantiate, a few frames at a random size, de-instantiate,
// repeated (1000 times by default) in one GL context and then in two used in turn. One
// long-lived instance per context keeps the linked programs, as a host with the effect on
// another layer would. Reports the time per cycle and the live GL objects before and after;
// exits non-zero if any remain.
//
//   churn_bench [cycles]
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

// Seven separate tallies, equal only when each one matches, so a texture freed too often cannot
// hide a buffer that was left behind.
struct Counts {
    int textures = 0, framebuffers = 0, buffers = 0, vertexArrays = 0, programs = 0, shaders = 0, queries = 0;
    bool operator==(const Counts& o) const {
        return textures == o.textures && framebuffers == o.framebuffers && buffers == o.buffers &&
               vertexArrays == o.vertexArrays && programs == o.programs && shaders == o.shaders && queries == o.queries;
    }
    std::string Text() const {
        // The labels take 81 characters and an int at most 11, so the longest text is 81 + 7 * 11
        // = 158 characters and fits.
        char text[200];
        std::snprintf(text, sizeof(text), "textures %d, framebuffers %d, buffers %d, vertex arrays %d, programs %d, "
                      "shaders %d, queries %d", textures, framebuffers, buffers, vertexArrays, programs, shaders, queries);
        return text;
    }
};

// Live objects among the first names, through the GL's own is-object queries.
Counts countObjects() {
    Counts counts;
    // Name 0 is never an object, so the scan starts at 1; objects with names above 2048 are not
    // counted. Each query answers 1 or 0 for the context that is current, and an unknown name
    // raises no GL error, so the scan does not disturb the error check in the cycle loop.
    for (GLuint name = 1; name <= 2048; ++name) {
        counts.textures += glIsTexture(name);
        counts.framebuffers += glIsFramebuffer(name);
        counts.buffers += glIsBuffer(name);
        counts.vertexArrays += glIsVertexArray(name);
        counts.programs += glIsProgram(name);
        counts.shaders += glIsShader(name);
        counts.queries += glIsQuery(name);
    }
    return counts;
}

}  // namespace

// A context, library, instance or frame that fails ends the run at once with 1. GL errors and
// leftover objects only turn clean false, so the remaining cycles still run and the counts are
// still printed.
int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string error;
    std::unique_ptr<headless::GlContext> contexts[2] = {headless::GlContext::createEgl(error),
                                                        headless::GlContext::createEgl(error)};
    if (!contexts[0] || !contexts[1]) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    contexts[0]->makeCurrent();
    auto library = headless::PluginLibrary::open(VYR_MODULE_PATH, error);
    if (!library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> picture(96 * 54 * 4, 0);
    // i / 4 is the pixel index and its remainder by 96 the column, so columns 31 to 65 become an
    // opaque red band over the full height and the rest stays transparent black.
    for (std::size_t i = 0; i < picture.size(); i += 4)
        if ((i / 4) % 96 > 30 && (i / 4) % 96 < 66) picture[i] = 200, picture[i + 3] = 255;

    bool clean = true;
    // Each round builds its own anchors, textures and baselines. With 1000 cycles, the first round
    // puts all of them in context 0 and the second puts 500 in each context.
    for (int contextCount = 1; contextCount <= 2; ++contextCount) {
        std::unique_ptr<headless::InputTexture> inputs[2];
        std::unique_ptr<headless::HostFramebuffer> outputs[2];
        std::unique_ptr<headless::PluginInstance> anchors[2];
        Counts before[2];
        for (int c = 0; c < contextCount; ++c) {
            contexts[c]->makeCurrent();
            anchors[c] = headless::PluginInstance::create(*library, 96, 12, error);
            if (!anchors[c]) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            inputs[c] = std::make_unique<headless::InputTexture>(picture, 96, 54, 112, 64);
            outputs[c] = std::make_unique<headless::HostFramebuffer>(96, 12);
            // Counted only after the anchor, input and output exist, so what they hold at this
            // point belongs to the baseline. Counting earlier would report them as left behind.
            before[c] = countObjects();
        }
        // The fixed seed gives both rounds the same sequence of sizes. Both ends of the ranges are
        // included, so a size is never zero and never exceeds the 96x12 output.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> width(1, 96), height(1, 12);
        const std::size_t heapBefore = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // With one context this is always 0; with two it goes 0, 1, 0, 1, so every cycle
            // changes context.
            const int c = cycle % contextCount;
            contexts[c]->makeCurrent();
            auto instance = headless::PluginInstance::create(*library, width(random), height(random), error);
            if (!instance) {
                std::fprintf(stderr, "cycle %d: %s\n", cycle, error.c_str());
                return 1;
            }
            for (int frame = 0; frame < 3; ++frame) {
                instance->setTime(frame / 60.0);
                if (instance->processFrame(*inputs[c], *outputs[c]) != FF_SUCCESS) {
                    std::fprintf(stderr, "cycle %d: frame failed\n", cycle);
                    return 1;
                }
            }
            // Released while the context it was created in is still current, because GL names are
            // deleted from the current context.
            instance->release();
            if (glGetError() != GL_NO_ERROR) {
                std::fprintf(stderr, "cycle %d: GL error\n", cycle);
                clean = false;
            }
        }
        // Read before the glFinish and the object scans below, so neither is part of the time per
        // cycle.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int c = 0; c < contextCount; ++c) {
            contexts[c]->makeCurrent();
            glFinish();
            // The anchor, input and output must still be alive here, as they were for the
            // baseline; they are released only after the comparison.
            const Counts after = countObjects();
            std::printf("%d context%s, context %d: before {%s}\n                      after  {%s}\n", contextCount,
                        contextCount > 1 ? "s" : "", c, before[c].Text().c_str(), after.Text().c_str());
            clean = clean && after == before[c];
            anchors[c]->release();
            inputs[c]->release();
            outputs[c]->release();
        }
        // Both heap figures become doubles before the subtraction, since an unsigned difference
        // would wrap when the heap has shrunk. That can happen, as the anchors, inputs and outputs
        // were released after the first reading.
        std::printf("%d cycles in %d context%s: %.1f ms per cycle (instantiate, 3 frames, de-instantiate); "
                    "heap in use %+.1f KiB\n",
                    cycles, contextCount, contextCount > 1 ? "s" : "", seconds * 1000.0 / cycles,
                    (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore)) / 1024.0);
    }
    std::printf(clean ? "every GL object was returned\n" : "GL OBJECTS LEFT BEHIND\n");
    return clean ? 0 : 1;
}
