// Runs the plug-in for a traced audit: warm-up frames, then steady frames each preceded by a
// glLineWidth(1) call (valid and without effect here) that the plug-in itself never makes, so a
// GL trace can be cut into frames.
//
//   frame_audit_driver MODULE "Name=value" ...
//
// Exits with 77 when no GL context can be made, so the audit is reported as skipped.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/core/ParameterTable.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

constexpr int kWarmUpFrames = 10;
constexpr int kSteadyFrames = 8;
constexpr int kExitNoGlContext = 77;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_audit_driver MODULE [Name=value ...]\n");
        return 2;
    }
    std::string error;
    auto context = headless::GlContext::createEgl(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return kExitNoGlContext;
    }
    auto library = headless::PluginLibrary::open(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::uint32_t width = 320, height = 60;
    auto instance = headless::PluginInstance::create(*library, width, height, error);
    if (!instance) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    headless::ParameterTable table(library->describeParameters());
    table.fillDisplayNames(*instance);
    for (int i = 2; i < argc; ++i) {
        headless::ParameterAssignment assignment;
        if (!table.resolve(argv[i], assignment, error) || !instance->apply(assignment)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 100; x < 220; ++x) {
            std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = 180; p[1] = 90; p[2] = 60; p[3] = 255;
        }
    headless::InputTexture input(picture, width, height);
    headless::HostFramebuffer output(width, height);
    // The marker goes through the first glLineWidth in the process's search order, which is
    // the tracer's when one is preloaded.
    using LineWidth = void (*)(GLfloat);
    auto marker = reinterpret_cast<LineWidth>(dlsym(RTLD_DEFAULT, "glLineWidth"));
    if (!marker) marker = glLineWidth;
    for (int frame = 0; frame < kWarmUpFrames + kSteadyFrames; ++frame) {
        if (frame >= kWarmUpFrames) marker(1.0f);
        instance->setTime(frame / 60.0);
        if (instance->processFrame(input, output) != FF_SUCCESS) {
            std::fprintf(stderr, "frame %d failed\n", frame);
            return 1;
        }
    }
    marker(1.0f);
    instance->release();
    input.release();
    output.release();
    return 0;
}
