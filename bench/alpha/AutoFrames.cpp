/*
 * Plays a scene through one plug-in instance and measures the frames' time and how much of the
 * figures ends up under the matte. Both measurements build a Drive, step it through consecutive
 * frame numbers from 0 and read coverage after a step. Each step leaves its figure mask and output
 * behind for that reading, so a step has to come first. Reading back happens outside the timed
 * span.
 */
#include "AutoFrames.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "headless/core/PluginInstance.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace alphabench {

namespace {

// The plug-in with its defaults (Auto), fed the scene: one frame per Step.
class Drive {
public:
    // The scene is kept by reference and must outlive the Drive. The white picture only sizes the
    // texture; the first Step replaces it before the plug-in runs.
    Drive(headless::PluginLibrary& alpha, const Scene& scene)
        : scene(scene), input(std::vector<std::uint8_t>(scene.Width() * scene.Height() * 4, 255), scene.Width(),
                              scene.Height()),
          output(scene.Width(), scene.Height()) {
        std::string error;
        instance = headless::PluginInstance::create(alpha, scene.Width(), scene.Height(), error);
        if (!instance) {
            std::fprintf(stderr, "cannot instantiate Vyr Alpha: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~Drive() {
        instance->release();
        input.release();
        output.release();
    }
    // Frame `frame`: the picture uploaded outside the timing, the plug-in's frame timed to its end.
    double Step(int frame) {
        scene.Draw(frame, pixels, mask);
        input.upload(pixels.data());
        instance->setTime(frame / 30.0);
        // Waits for the upload so that its cost stays out of the timing. The second glFinish makes
        // the time include the frame's GPU work, since GL calls can return before it is done.
        glFinish();
        const auto start = Clock::now();
        instance->processFrame(input, output);
        glFinish();
        return MsSince(start);
    }
    double Covered(int figure) {
        output.readRGBA8(read);
        return Coverage(read, mask, figure);
    }

private:
    const Scene& scene;
    headless::InputTexture input;
    headless::HostFramebuffer output;
    std::unique_ptr<headless::PluginInstance> instance;
    std::vector<std::uint8_t> pixels, mask, read;
};

}  // namespace

AutoFrameFigures AutoFrame(headless::PluginLibrary& alpha, const Scene& scene, int warmUp, int frames) {
    Drive drive(alpha, scene);
    for (int frame = 0; frame < warmUp; ++frame) drive.Step(frame);
    std::vector<double> times;
    double covered = 0.0;
    // Numbering goes on from the warm-up so that walking and host time don't jump: 15 warm-up
    // frames and 20 timed ones time frames 15 to 34. `frames` must be above zero, as it divides
    // the coverage sum.
    for (int frame = warmUp; frame < warmUp + frames; ++frame) {
        times.push_back(drive.Step(frame));
        covered += drive.Covered(-1);
    }
    return {Median(times), covered / frames};
}

FindingFigures FindingDelay(headless::PluginLibrary& alpha, const Scene& scene, int newcomer, int patience) {
    Drive drive(alpha, scene);
    const int appears = scene.FirstFrame(newcomer);
    for (int frame = 0; frame < appears; ++frame) drive.Step(frame);
    FindingFigures figures;
    // Both ends count: a figure appearing at 30 with a patience of 60 is tried on frames 30 to 90.
    // Half covered on frame 33 gives 4, and the time includes that frame; if it never happens,
    // `frames` stays -1.
    for (int frame = appears; frame <= appears + patience; ++frame) {
        figures.ms += drive.Step(frame);
        figures.lastCoverage = drive.Covered(newcomer);
        if (figures.lastCoverage >= 0.5) {
            figures.frames = frame - appears + 1;
            break;
        }
    }
    return figures;
}

}  // namespace alphabench
