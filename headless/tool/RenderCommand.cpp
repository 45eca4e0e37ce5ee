/*
 * Runs a plug-in over its input frames and writes the result as a clip or picture. Control goes
 * from the cheap checks to the expensive steps: options, inputs, plug-in library, instance and
 * parameters, GL objects, output sink, and then the frame loop. Each turn of the loop reads and
 * uploads the inputs, sets the time and the animated parameters, calls the plug-in, reads the
 * framebuffer back and hands the pixels to the sink and the optional contact sheet. Errors travel
 * as text to fail(), which prints them and gives exit code 1.
 */
#include "RenderCommand.h"

#include "ContactSheet.h"
#include "FrameSink.h"
#include "FrameSource.h"
#include "InterruptFlag.h"
#include "OutputFormat.h"
#include "ParameterSchedule.h"
#include "PluginSession.h"
#include "ProgressBar.h"
#include "SizeArgument.h"
#include "headless/GlFunctions.h"
#include "headless/HostClock.h"
#include "headless/HostFramebuffer.h"
#include "headless/ImageIO.h"
#include "headless/InputTexture.h"
#include "headless/ParameterTable.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace ffglhost {
namespace {

constexpr const char* kHostName = "ffglhost";
constexpr const char* kHostVersion = "1.1";
// 128 plus 2, the number of SIGINT, as shells report a process ended by Ctrl-C.
constexpr int kInterruptedExitCode = 130;

int fail(const std::string& message) {
    std::cerr << "ffglhost: " << message << '\n';
    return 1;
}

// Any type other than a source or a mixer is treated as an effect with one input.
std::size_t inputsNeeded(FFUInt32 pluginType) {
    switch (pluginType) {
        case FF_SOURCE: return 0;
        case FF_MIXER: return 2;
        default: return 1;
    }
}

// The texture's side, which may exceed the picture's. For 1920x1080, MultipleOf16 gives 1920x1088
// and PowerOfTwo gives 2048x2048.
std::uint32_t paddedSide(std::uint32_t side, InputPadding padding) {
    switch (padding) {
        case InputPadding::MultipleOf16: return headless::roundUpToMultiple(side, 16);
        case InputPadding::PowerOfTwo: return headless::roundUpToPowerOfTwo(side);
        default: return side;
    }
}

bool checkOptions(const RenderOptions& options, PixelSize& requestedSize, OutputFormat& format, std::string& error) {
    if (options.frames && *options.frames == 0) {
        error = "--frames must be at least 1";
        return false;
    }
    // Written as "not above 0" so that NaN is refused as well.
    if (options.framesPerSecond && !(*options.framesPerSecond > 0.0)) {
        error = "--fps must be above 0";
        return false;
    }
    if (!(options.beatsPerMinute > 0.0)) {
        error = "--bpm must be above 0";
        return false;
    }
    if (options.contactSheetRows == 0) {
        error = "--sheet-rows must be at least 1";
        return false;
    }
    if (!options.contactSheetPath.empty() && fileExtension(options.contactSheetPath) != ".png") {
        error = "the contact sheet " + options.contactSheetPath + " is a PNG: give a name ending in .png";
        return false;
    }
    // Without --size, requestedSize stays as the caller made it, and runRender later takes a width
    // of 0 as "not given".
    if (!options.size.empty() && !parseSize(options.size, requestedSize, error)) return false;
    if (options.outputPath.empty()) {
        error = "no output given (--output)";
        return false;
    }
    return chooseOutputFormat(options.outputPath, options.codec, format, error);
}

// How many frames the render makes: --frames, else the shortest input that has an end,
// else one. Some video lengths are estimates from their duration.
struct FramePlan {
    std::optional<std::uint64_t> count;
    bool estimate = false;
};

// With inputs of 100 and 250 frames the count is 100; --frames 60 lowers it to 60, while --frames
// 300 leaves it at 100. A --frames value at or below an estimated length makes the plan exact,
// because the user's number is no estimate.
FramePlan planFrames(const RenderOptions& options, const std::vector<std::unique_ptr<FrameSource>>& sources) {
    FramePlan plan;
    for (const auto& source : sources) {
        const SourceInfo& info = source->info();
        if (info.frameCount && (!plan.count || *info.frameCount < *plan.count)) {
            plan.count = info.frameCount;
            plan.estimate = info.frameCountIsEstimate;
        }
    }
    if (options.frames && (!plan.count || *options.frames <= *plan.count)) {
        plan.count = options.frames;
        plan.estimate = false;
    }
    if (!plan.count && !sources.empty()) plan.count = 1;  // pictures only, without --frames
    return plan;
}

// Input frames as the plug-in gets them: premultiplied, or (a matte) as they are. Sources
// without alpha are opaque, where premultiplying changes nothing.
void prepareForUpload(headless::Image& frame, const FrameSource& source, InputAlpha alpha) {
    if (alpha == InputAlpha::Straight && source.info().hasAlpha) headless::premultiplyAlpha(frame.rgba);
}

// Four significant digits: 60 prints as "60" and 23.976 as "23.98".
std::string rate(double framesPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", framesPerSecond);
    return text;
}

}  // namespace

// Returns the process's exit code: 0 when everything was written, 1 after an error, 130 after an
// interrupt.
int runRender(const RenderOptions& options) {
    std::string error;
    PixelSize outputSize;
    OutputFormat format;
    if (!checkOptions(options, outputSize, format, error)) return fail(error);

    // Inputs first: a missing or unreadable input is the commonest mistake and needs no plug-in.
    std::vector<std::unique_ptr<FrameSource>> sources;
    for (const auto& path : options.inputPaths) {
        sources.push_back(openFrameSource(path, error));
        if (!sources.back()) return fail(error);
    }

    PluginSession session;
    if (!openPluginLibrary(options.pluginPath, session, options.quiet, error)) return fail(error);
    const auto& identity = session.library->identity();
    const std::size_t needed = inputsNeeded(identity.type);
    if (sources.size() < needed)
        return fail("plug-in " + identity.name + " is " + (identity.type == FF_MIXER ? "a mixer" : "an effect") +
                    " and needs " + std::to_string(needed) + " input(s); " + std::to_string(sources.size()) +
                    " given with --input");
    if (sources.size() > needed && !options.quiet)
        std::cerr << "ffglhost: plug-in " << identity.name << " takes " << needed << " input(s); the other "
                  << sources.size() - needed << " are ignored\n";
    // There are at least as many sources as needed here, so this only drops the surplus ones; for
    // a source plug-in it drops them all.
    sources.resize(needed);
    if (sources.empty() && !options.frames)
        return fail("plug-in " + identity.name + " is a source: give the number of frames with --frames");

    // The first input decides the size when --size is absent; a source plug-in has no input to
    // take it from.
    if (outputSize.width == 0) {
        if (sources.empty()) return fail("plug-in " + identity.name + " is a source: give the output size with --size");
        outputSize = {sources[0]->info().width, sources[0]->info().height};
    }
    // The rate comes from --fps, else from the first input that has one, else from the default.
    // Pictures report 0 and are passed over.
    double framesPerSecond = kDefaultFramesPerSecond;
    if (options.framesPerSecond)
        framesPerSecond = *options.framesPerSecond;
    else
        for (const auto& source : sources)
            if (source->info().framesPerSecond > 0.0) {
                framesPerSecond = source->info().framesPerSecond;
                break;
            }
    // From here on plan.count holds a value: with inputs planFrames falls back to 1, and a source
    // plug-in without --frames was refused above.
    const FramePlan plan = planFrames(options, sources);

    if (!startPluginInstance(session, options.backend, outputSize.width, outputSize.height, options.quiet, error))
        return fail(error);
    headless::PluginInstance& instance = *session.instance;
    instance.setHostInfo(kHostName, kHostVersion);

    headless::ParameterTable parameters(session.library->describeParameters());
    parameters.fillDisplayNames(instance);
    ParameterSchedule schedule;
    const ClipTiming timing{framesPerSecond, plan.count.value_or(1)};
    for (const auto& setting : options.parameterSettings)
        if (!schedule.add(parameters, setting, timing, error)) return fail(error);
    // Constants are applied once, before the first frame; keyframed values are applied in the
    // loop.
    for (const auto& assignment : schedule.constants())
        if (!instance.apply(assignment))
            return fail("plug-in " + identity.name + " refused the value for parameter \"" + assignment.parameterName +
                        "\"");

    // GL objects are declared after the session, so they go first while its context is current.
    std::vector<headless::Image> inputFrames(sources.size());
    std::vector<std::unique_ptr<headless::InputTexture>> textures;
    std::vector<const headless::InputTexture*> inputs;
    std::unique_ptr<headless::HostFramebuffer> framebuffer;
    try {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Reading frame 0 here gives the size each texture is created with. A false result
            // with an empty error means that the input ended before its first frame.
            if (!sources[i]->next(inputFrames[i], error))
                return fail(error.empty() ? sources[i]->info().description + " has no frames" : error);
            prepareForUpload(inputFrames[i], *sources[i], options.inputAlpha);
            const auto& frame = inputFrames[i];
            textures.push_back(std::make_unique<headless::InputTexture>(
                frame.rgba, frame.width, frame.height, paddedSide(frame.width, options.padding),
                paddedSide(frame.height, options.padding)));
            // These raw pointers stay valid for the whole render, since later frames are uploaded
            // into the same InputTexture objects.
            inputs.push_back(textures.back().get());
        }
        framebuffer = std::make_unique<headless::HostFramebuffer>(outputSize.width, outputSize.height);
    } catch (const std::exception& problem) {
        return fail(problem.what());
    }

    SinkSettings sinkSettings;
    sinkSettings.path = options.outputPath;
    sinkSettings.format = format;
    sinkSettings.width = outputSize.width;
    sinkSettings.height = outputSize.height;
    sinkSettings.framesPerSecond = framesPerSecond;
    // Only an exact count is passed on. For an estimate the sink is told 2, which says no more
    // than that several frames may come.
    sinkSettings.expectedFrames = plan.count && !plan.estimate ? *plan.count : 2;
    auto sink = openFrameSink(sinkSettings, error);
    if (!sink) return fail(error);
    std::unique_ptr<ContactSheet> sheet;
    if (!options.contactSheetPath.empty())
        sheet = std::make_unique<ContactSheet>(plan.count.value_or(1), options.contactSheetRows);

    const headless::HostClockSettings clock{framesPerSecond, options.beatsPerMinute, 4.0};
    std::vector<bool> endless(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) endless[i] = !sources[i]->info().frameCount;
    headless::Image rendered;
    rendered.width = outputSize.width;
    rendered.height = outputSize.height;
    headless::Image stored = rendered;
    std::vector<headless::ParameterAssignment> animated;
    ProgressBar progress("rendering", plan.count, options.quiet);
    const auto started = std::chrono::steady_clock::now();

    std::uint64_t index = 0;
    for (;; ++index) {
        // An exact plan ends the loop here, but an estimate does not. If a video is estimated at
        // 100 frames, really has 103 and --frames is 102, the loop goes on past 100 and the next
        // line stops it after 102.
        if (plan.count && !plan.estimate && index >= *plan.count) break;
        if (options.frames && index >= *options.frames) break;
        // Checked once per frame, so an interrupt takes effect between frames and returns without
        // calling the sink's finish().
        if (interruptRequested()) {
            fail("interrupted; nothing was written to " + options.outputPath);
            return kInterruptedExitCode;
        }
        // Frame 0 was read above; pictures stay uploaded.
        bool inputsEnded = false;
        // The first input to end stops the whole render, even if the other has frames left. The
        // flag is needed because break leaves only this inner loop.
        for (std::size_t i = 0; index > 0 && i < sources.size() && !inputsEnded; ++i) {
            if (endless[i]) continue;
            if (!sources[i]->next(inputFrames[i], error)) {
                if (!error.empty()) return fail(error);
                inputsEnded = true;
                break;
            }
            prepareForUpload(inputFrames[i], *sources[i], options.inputAlpha);
            textures[i]->upload(inputFrames[i].rgba.data());
        }
        if (inputsEnded) break;

        // The time is worked out from the frame number, not from the wall clock, so a slow render
        // gives the plug-in the same times as a fast one.
        const headless::HostTime time = headless::hostTimeAtFrame(clock, index);
        instance.setTime(time.seconds);
        instance.setBeatInfo(time.beatsPerMinute, time.barPhase);
        if (schedule.hasKeyframes()) {
            schedule.assignmentsAt(index, animated);
            for (const auto& assignment : animated) instance.apply(assignment);
        }
        // Pixels the plug-in does not draw come out transparent instead of showing the previous
        // frame.
        framebuffer->clear(0.0f, 0.0f, 0.0f, 0.0f);
        if (instance.processFrame(inputs, *framebuffer) != FF_SUCCESS)
            return fail("plug-in " + identity.name + " failed to process frame " + std::to_string(index) +
                        otherBackendHint(options.backend));
        // A GL error is reported but does not stop the render; a refusal by processFrame above
        // does.
        if (const GLenum glError = session.context->gl().GetError(); glError != GL_NO_ERROR && !options.quiet)
            std::cerr << "ffglhost: frame " << index << ": GL error 0x" << std::hex << glError << std::dec
                      << " after the plug-in's processing\n";
        framebuffer->readRGBA8(rendered.rgba);
        const headless::Image* toStore = &rendered;
        // The read-back pixels are premultiplied. A sink that keeps alpha gets straight colour,
        // converted in a separate buffer because the contact sheet below still needs rendered
        // unchanged.
        if (sink->keepsAlpha()) {
            stored.rgba.assign(rendered.rgba.begin(), rendered.rgba.end());
            headless::unpremultiplyAlpha(stored.rgba);
            toStore = &stored;
        }
        if (!sink->write(*toStore, error)) return fail(error);
        if (sheet && sheet->wants(index)) {
            // A source plug-in has no input picture, so its own output takes that place on the
            // sheet.
            if (!inputFrames.empty())
                sheet->add(index, inputFrames[0], rendered);
            else
                sheet->add(index, rendered, rendered);
        }
        progress.update(index + 1);
    }
    progress.finish();
    // Reached with 0 only when an input reports an exact length of 0: frame 0 of each input was
    // already read above, and --frames 0 was refused.
    if (index == 0) return fail("no frames to render: the input ended before its first frame");

    std::string written;
    // The sheet is saved after the clip is finished, so a failure to save it gives exit code 1
    // although the clip was completed.
    if (!sink->finish(written, error)) return fail(error);
    if (sheet && !sheet->save(options.contactSheetPath, error)) return fail(error);
    // Counts the loop and the finishing of the output, but not the opening of inputs and plug-in.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!options.quiet) {
        std::cout << "wrote " << written << " (" << index << " frame" << (index == 1 ? "" : "s") << ", "
                  << outputSize.width << "x" << outputSize.height << " at " << rate(framesPerSecond) << " fps, "
                  << describeOutputFormat(format) << ") in " << rate(seconds) << " s";
        if (seconds > 0.0) std::cout << " (" << rate(double(index) / seconds) << " frames/s)";
        std::cout << '\n';
        if (sheet) std::cout << "wrote contact sheet " << options.contactSheetPath << '\n';
    }

    // Released by hand while the session and its context still exist; early returns rely on the
    // order of declaration instead.
    for (auto& texture : textures) texture->release();
    framebuffer->release();
    return 0;
}

}  // namespace ffglhost
