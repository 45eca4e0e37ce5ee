/*
 * Generates the clip in a fixed sequence: planSynth() settles size, format, paths and length,
 * openSink() opens the output, drawFrames() fills it while collecting the boxes, and runSynth()
 * finishes the sink before writing the boxes file. The SynthPlan made in the first step is read by
 * all later ones, so nothing is drawn until the options have passed. Helpers report through an
 * error string, and runSynth() alone turns their results into messages and exit codes.
 */
#include "headless/commands/synth/SynthCommand.h"

#include "headless/media/FrameSink.h"
#include "headless/media/OutputFormat.h"
#include "headless/media/OutputPath.h"
#include "headless/media/synth/BoxesFile.h"
#include "headless/media/synth/TexturedBackdrop.h"
#include "headless/os/InterruptFlag.h"
#include "headless/session/ExitStatus.h"
#include "headless/session/ProgressBar.h"
#include "headless/session/SizeArgument.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace ffglhost {
namespace {

// Upper limit only: zero people passes the check in planSynth().
constexpr std::uint32_t kMostPeople = 64;

// Prints the message and returns the exit status, so that a caller can report and leave in one
// statement.
int fail(RunError kind, const std::string& message) {
    std::cerr << "ffglhost synth: " << message << '\n';
    return exitStatusOf(kind);
}

// What the options settle before anything is drawn.
struct SynthPlan {
    PixelSize size;
    OutputFormat format;
    std::string boxesPath;
    std::uint64_t frameCount = 0;
};

// Fails with an option that cannot be, or an output already there (`kind` says which).
bool planSynth(const SynthOptions& options, SynthPlan& plan, RunError& kind, std::string& error) {
    // Set ahead of the checks it describes, so that each early return already carries the right
    // kind; it changes to OutputExists further down.
    kind = RunError::OptionValue;
    if (!parseSize(options.size, plan.size, error)) return false;
    // Written as !(x > 0) rather than x <= 0 so that NaN is refused too. The chain keeps the first
    // problem found, and error must be empty on entry because the test after it reads any text as
    // a failure.
    if (!(options.framesPerSecond > 0.0)) error = "--fps must be above 0";
    else if (!options.frames && !(options.seconds > 0.0)) error = "--seconds must be above 0";
    else if (options.frames && *options.frames == 0) error = "--frames must be at least 1";
    else if (options.people > kMostPeople) error = "--people can be at most " + std::to_string(kMostPeople);
    else if (options.outputPath.empty()) error = "no output given (--output)";
    if (!error.empty()) return false;
    if (!chooseOutputFormat(options.outputPath, options.codec, plan.format, error)) return false;
    plan.boxesPath = options.boxesPath.empty() ? synth::defaultBoxesPath(options.outputPath) : options.boxesPath;
    if (!synth::checkBoxesPath(plan.boxesPath, error)) return false;
    kind = RunError::OutputExists;
    // Needs plan.format, so it comes after chooseOutputFormat(): anything but a video is checked
    // as a sequence, while the boxes file is always a single file.
    if (!checkOutputFree("output", options.outputPath, plan.format.kind != OutputKind::Video, options.overwrite,
                         error) ||
        !checkOutputFree("boxes file", plan.boxesPath, false, options.overwrite, error))
        return false;
    // An explicit count wins; otherwise the length is rounded to the nearest frame, and is at
    // least one. 4 s at 29.97 gives 119.88, so 120 frames; 0.01 s at 30 gives 0.3, which rounds to
    // 0 and becomes 1.
    plan.frameCount =
        options.frames ? *options.frames
                       : std::max<std::uint64_t>(1, std::uint64_t(std::llround(options.seconds * options.framesPerSecond)));
    return true;
}

synth::SceneSettings sceneSettings(const SynthOptions& options, const SynthPlan& plan) {
    synth::SceneSettings scene;
    scene.width = plan.size.width;
    scene.height = plan.size.height;
    // Taken from the frame count, not from options.seconds, which is ignored when --frames is
    // given and may differ after rounding: 120 frames at 29.97 last about 4.004 s.
    scene.seconds = double(plan.frameCount) / options.framesPerSecond;
    scene.people = options.people;
    scene.seed = options.seed;
    return scene;
}

// Null means failure, with the reason in error.
std::unique_ptr<FrameSink> openSink(const SynthOptions& options, const SynthPlan& plan, std::string& error) {
    SinkSettings sink;
    sink.path = options.outputPath;
    sink.format = plan.format;
    sink.width = plan.size.width;
    sink.height = plan.size.height;
    sink.framesPerSecond = options.framesPerSecond;
    sink.expectedFrames = plan.frameCount;
    sink.replacesSequence = options.overwrite;
    return openFrameSink(sink, error);
}

// Interrupted is kept apart from Failed because it has its own exit code and leaves error unset.
enum class DrawEnd { Completed, Failed, Interrupted };

// Draws every frame into the sink and collects the boxes.
DrawEnd drawFrames(const SynthOptions& options, const SynthPlan& plan, FrameSink& sink,
                   std::vector<synth::FrameBoxes>& boxes, std::string& error) {
    const synth::PeopleScene scene(sceneSettings(options, plan));
    // Made once, before the loop, and shared by all frames; an empty vector stands for the
    // transparent background.
    const std::vector<float> backdrop = options.background == SynthBackground::Textured
                                            ? synth::texturedBackdrop(plan.size.width, plan.size.height, options.seed)
                                            : std::vector<float>{};
    synth::FigureCanvas canvas(plan.size.width, plan.size.height);
    std::vector<synth::PersonPose> poses;
    headless::Image frame;
    ProgressBar progress("generating", plan.frameCount, options.quiet);
    for (std::uint64_t index = 0; index < plan.frameCount; ++index) {
        // Polled once per frame, so an interrupt takes effect after the frame in progress.
        if (interruptRequested()) return DrawEnd::Interrupted;
        synth::FrameBoxes frameBoxes{index, 0.0, {}};
        // Time is computed from the index instead of being summed up, so rounding errors do not
        // build up over a long clip: frame 45 at 30 fps is at 1.5 s.
        synth::drawPeopleAt(scene, double(index) / options.framesPerSecond, canvas, poses, frameBoxes);
        boxes.push_back(std::move(frameBoxes));
        synth::synthFrameAsStored(canvas, backdrop, sink.keepsAlpha(), frame);
        if (!sink.write(frame, error)) return DrawEnd::Failed;
        progress.update(index + 1);
    }
    progress.finish();
    return DrawEnd::Completed;
}

}  // namespace

int runSynth(const SynthOptions& options) {
    std::string error;
    SynthPlan plan;
    RunError kind = RunError::Run;
    if (!planSynth(options, plan, kind, error)) return fail(kind, error);
    // Only a note: the run goes on and the boxes are still written.
    if (!plan.format.keepsAlpha && !options.quiet)
        std::cerr << "ffglhost synth: note: " << describeOutputFormat(plan.format)
                  << " keeps no matte; use .mov or a .png sequence to keep the alpha channel\n";
    auto sink = openSink(options, plan, error);
    if (!sink) return fail(RunError::Run, error);

    std::vector<synth::FrameBoxes> boxes;
    switch (drawFrames(options, plan, *sink, boxes, error)) {
        case DrawEnd::Interrupted:
            // Called for its message alone; the status it returns is dropped in favour of the
            // interrupt's code.
            fail(RunError::Run, "interrupted; nothing was written to " + options.outputPath);
            return interruptedExitCode();
        case DrawEnd::Failed:
            return fail(RunError::Run, error);
        case DrawEnd::Completed:
            break;
    }

    std::string written;
    if (!sink->finish(written, error)) {
        // A finish that fails while an interrupt is pending is reported as the interruption, not
        // with the sink's error.
        if (!interruptRequested()) return fail(RunError::Run, error);
        fail(RunError::Run, "interrupted; nothing was written to " + options.outputPath);
        return interruptedExitCode();
    }
    const synth::ClipDescription clip{plan.size.width, plan.size.height, options.framesPerSecond, plan.frameCount,
                                      options.seed};
    // Comes after finish(), so a clip that failed or was interrupted gets no new boxes file.
    if (!synth::writeBoxesFile(plan.boxesPath, clip, boxes, error)) return fail(RunError::Run, error);
    if (!options.quiet)
        std::cout << "wrote " << written << " (" << plan.frameCount << " frames, " << plan.size.width << "x"
                  << plan.size.height << ", " << options.people << " people, seed " << options.seed << ", "
                  << describeOutputFormat(plan.format) << ")\nwrote boxes " << plan.boxesPath << '\n';
    return 0;
}

}  // namespace ffglhost
