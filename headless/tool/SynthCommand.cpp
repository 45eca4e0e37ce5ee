/*
 * Generates a test clip of drawn people together with a file of the box around each person in each
 * frame. runSynth checks the options, builds a scene from the seed and then, frame by frame, asks
 * it for poses, draws them on one reused canvas, collects their boxes and hands the converted
 * pixels to the sink. The boxes stay in memory and are written after the clip is finished.
 * synthFrameAsStored turns the canvas's floats into the bytes and row order the sink takes.
 */
#include "SynthCommand.h"


#include "FrameSink.h"
#include "InterruptFlag.h"
#include "OutputFormat.h"
#include "OutputPath.h"
#include "ProgressBar.h"
#include "SizeArgument.h"
#include "synth/BoxesFile.h"
#include "synth/FigureCanvas.h"
#include "synth/PeopleScene.h"
#include "synth/TexturedBackdrop.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace ffglhost {
namespace {

constexpr std::uint32_t kMostPeople = 64;
constexpr int kInterruptedExitCode = 130;

int fail(const std::string& message) {
    std::cerr << "ffglhost synth: " << message << '\n';
    return 1;
}

std::uint8_t toByte(float value) {
    // Clamping comes first, as a value outside 0 to 1 would wrap in the cast. 0.5 gives 127.5,
    // which lround takes to 128.
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// The canvas (premultiplied, top-down) as the sink stores it (rows bottom-up):
// - transparent, alpha kept: straight colour and the matte;
// - transparent, opaque output: colour over black;
// - textured: the people over the backdrop, with the matte beside it in alpha.
void synthFrameAsStored(const synth::FigureCanvas& canvas, const std::vector<float>& backdrop, bool keepsAlpha,
                        headless::Image& frame) {
    // An empty backdrop stands for a transparent background. Otherwise it must hold three floats
    // per pixel at the canvas's size, top row first.
    const std::uint32_t width = canvas.width(), height = canvas.height();
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(std::size_t(width) * height * 4);
    const std::vector<float>& pixels = canvas.pixels();
    for (std::uint32_t y = 0; y < height; ++y) {
        // Flips the rows: at height 4, canvas row 0 goes to stored row 3.
        std::uint8_t* row = &frame.rgba[std::size_t(height - 1 - y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            const float* source = &pixels[(std::size_t(y) * width + x) * 4];
            const float alpha = source[3];
            std::uint8_t* target = row + std::size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {
                // The backdrop has priority over keepsAlpha. With colour 0.25 and alpha 0.5, a
                // backdrop of 0.4 gives 0.25 + 0.4 * 0.5 = 0.45, stored as 115; without one, a
                // sink with alpha gets 0.25 / 0.5 = 0.5, stored as 128, and an opaque one gets
                // 0.25 as it is, which is the colour over black.
                float value = source[c];
                if (!backdrop.empty())
                    value += backdrop[(std::size_t(y) * width + x) * 3 + c] * (1.0f - alpha);
                else if (keepsAlpha)
                    value = toByte(alpha) == 0 ? 0.0f : value / alpha;
                target[c] = toByte(value);
            }
            target[3] = toByte(alpha);
        }
    }
}

// Puts the boxes next to the clip: for "out/walk.mp4" with the stem "walk" the result is
// "out/walk.boxes.csv". The path is handled as UTF-8 both ways.
std::string defaultBoxesPath(const std::string& outputPath) {
    std::string stem = clipStem(outputPath);
    if (stem.empty()) stem = "synth";
    return (std::filesystem::u8path(outputPath).parent_path() / std::filesystem::u8path(stem + ".boxes.csv")).u8string();
}

int runSynth(const SynthOptions& options) {
    std::string error;
    PixelSize size;
    if (!parseSize(options.size, size, error)) return fail(error);
    if (!(options.framesPerSecond > 0.0)) return fail("--fps must be above 0");
    // --seconds matters only when --frames is absent, so it is checked only then.
    if (!options.frames && !(options.seconds > 0.0)) return fail("--seconds must be above 0");
    if (options.frames && *options.frames == 0) return fail("--frames must be at least 1");
    if (options.people > kMostPeople) return fail("--people can be at most " + std::to_string(kMostPeople));
    OutputFormat format;
    if (options.outputPath.empty()) return fail("no output given (--output)");
    if (!chooseOutputFormat(options.outputPath, options.codec, format, error)) return fail(error);
    const std::string boxesPath = options.boxesPath.empty() ? defaultBoxesPath(options.outputPath) : options.boxesPath;
    // Checked now because the boxes are written last, when a bad path would cost the whole run.
    if (!synth::checkBoxesPath(boxesPath, error)) return fail(error);
    if (!format.keepsAlpha && !options.quiet)
        std::cerr << "ffglhost synth: note: " << describeOutputFormat(format)
                  << " keeps no matte; use .mov or a .png sequence to keep the alpha channel\n";

    // 2.5 seconds at 29.97 fps is 74.925, rounded to 75 frames. A duration that rounds to 0 still
    // gives one frame.
    const std::uint64_t frameCount =
        options.frames ? *options.frames
                       : std::max<std::uint64_t>(1, std::uint64_t(std::llround(options.seconds * options.framesPerSecond)));
    synth::SceneSettings sceneSettings;
    sceneSettings.width = size.width;
    sceneSettings.height = size.height;
    // Taken from the rounded frame count, not from --seconds, so the scene lasts as long as the
    // clip: 75 frames at 29.97 fps are about 2.503 seconds.
    sceneSettings.seconds = double(frameCount) / options.framesPerSecond;
    sceneSettings.people = options.people;
    sceneSettings.seed = options.seed;
    const synth::PeopleScene scene(sceneSettings);
    const std::vector<float> backdrop = options.background == SynthBackground::Textured
                                            ? synth::texturedBackdrop(size.width, size.height, options.seed)
                                            : std::vector<float>{};

    SinkSettings sinkSettings;
    sinkSettings.path = options.outputPath;
    sinkSettings.format = format;
    sinkSettings.width = size.width;
    sinkSettings.height = size.height;
    sinkSettings.framesPerSecond = options.framesPerSecond;
    sinkSettings.expectedFrames = frameCount;
    auto sink = openFrameSink(sinkSettings, error);
    if (!sink) return fail(error);

    synth::FigureCanvas canvas(size.width, size.height);
    std::vector<synth::PersonPose> poses;
    std::vector<synth::FrameBoxes> boxes;
    headless::Image frame;
    ProgressBar progress("generating", frameCount, options.quiet);
    for (std::uint64_t index = 0; index < frameCount; ++index) {
        if (interruptRequested()) {
            fail("interrupted; nothing was written to " + options.outputPath);
            return kInterruptedExitCode;
        }
        // Computed from the index, so rounding errors do not add up over a long clip; frame 45 at
        // 30 fps is at 1.5 seconds.
        const double seconds = double(index) / options.framesPerSecond;
        canvas.clear();
        scene.posesAt(seconds, poses);
        synth::FrameBoxes frameBoxes{index, seconds, {}};
        for (const auto& pose : poses) {
            synth::PersonBox box;
            // A person for whom draw returns false gets no box in this frame.
            if (canvas.draw(pose, box)) frameBoxes.boxes.push_back(box);
        }
        // The people are drawn in the order posesAt gives them; sorting by person afterwards makes
        // the order in the file independent of that.
        std::sort(frameBoxes.boxes.begin(), frameBoxes.boxes.end(),
                  [](const synth::PersonBox& a, const synth::PersonBox& b) { return a.person < b.person; });
        boxes.push_back(std::move(frameBoxes));
        synthFrameAsStored(canvas, backdrop, sink->keepsAlpha(), frame);
        if (!sink->write(frame, error)) return fail(error);
        progress.update(index + 1);
    }
    progress.finish();

    std::string written;
    // The boxes follow only a finished clip. If writing them fails, the exit code is 1 although
    // the clip was completed.
    if (!sink->finish(written, error)) return fail(error);
    const synth::ClipDescription clip{size.width, size.height, options.framesPerSecond, frameCount, options.seed};
    if (!synth::writeBoxesFile(boxesPath, clip, boxes, error)) return fail(error);
    if (!options.quiet)
        std::cout << "wrote " << written << " (" << frameCount << " frames, " << size.width << "x" << size.height << ", "
                  << options.people << " people, seed " << options.seed << ", " << describeOutputFormat(format)
                  << ")\nwrote boxes " << boxesPath << '\n';
    return 0;
}

}  // namespace ffglhost
