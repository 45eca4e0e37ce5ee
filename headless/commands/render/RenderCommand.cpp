// `ffglhost render`, in the order it happens:
//
// [SECTION] Inputs (open them, fit them to the plug-in, settle the clip's size, rate and length)
// [SECTION] Session (instantiate the plug-in, resolve the parameter settings, make the textures)
// [SECTION] Output (open the sink and the contact sheet; finish them and print the summary)
// [SECTION] Frame loop (read, upload, process, read back and store each frame)
// [SECTION] The command
#include "headless/commands/render/RenderCommand.h"

#include "headless/core/HostClock.h"
#include "headless/core/ParameterTable.h"
#include "headless/core/ShortestNumber.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/GlFunctions.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/ColourPassGl.h"
#include "headless/media/ContactSheet.h"
#include "headless/media/FrameSink.h"
#include "headless/media/FrameSource.h"
#include "headless/media/ImageIO.h"
#include "headless/media/OutputFormat.h"
#include "headless/media/OutputPath.h"
#include "headless/media/PlanarFrameReader.h"
#include "headless/media/PlanarInputConverter.h"
#include "headless/media/VideoEncoder.h"
#include "headless/os/InterruptFlag.h"
#include "headless/os/SystemFiles.h"
#include "headless/session/ParameterSchedule.h"
#include "headless/session/ChainSettings.h"
#include "headless/session/ExitStatus.h"
#include "headless/session/PluginChain.h"
#include "headless/session/ProgressBar.h"
#include "headless/session/SizeArgument.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace ffglhost {
namespace {

constexpr const char* kHostName = "ffglhost";

// Tells the plug-ins that this host renders offline (docs/ffglhost.md): set before any module is
// loaded, to a value, as Windows drops empty variables. Our plug-ins then follow the host's time
// and make all their programs in the first frame.
constexpr const char* kOfflineRenderVariable = "FX_OFFLINE_RENDER";

int fail(RunError kind, const std::string& message) {
    std::cerr << "ffglhost: " << message << '\n';
    return exitStatusOf(kind);
}

// A step failed, or an interrupt stopped it (whatever it said then): the line, and the exit code.
int stop(const RenderOptions& options, RunError kind, const std::string& error) {
    if (!interruptRequested()) return fail(kind, error);
    std::cerr << "ffglhost: interrupted; nothing was written to " << options.outputPath << '\n';
    return interruptedExitCode();
}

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
    if (!options.size.empty() && !parseSize(options.size, requestedSize, error)) return false;
    if (options.outputPath.empty()) {
        error = "no output given (--output)";
        return false;
    }
    return chooseOutputFormat(options.outputPath, options.codec, format, error);
}

// Nothing is written over a user's files unless -y says so.
bool checkOutputsFree(const RenderOptions& options, const OutputFormat& format, std::string& error) {
    if (!checkOutputFree("output", options.outputPath, format.kind != OutputKind::Video, options.overwrite, error))
        return false;
    return options.contactSheetPath.empty() ||
           checkOutputFree("contact sheet", options.contactSheetPath, false, options.overwrite, error);
}

// How many frames the render makes: --frames, else the shortest input that has an end,
// else one. Some video lengths are estimates from their duration.
struct FramePlan {
    std::optional<std::uint64_t> count;
    bool estimate = false;
};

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

// A measured time or speed, to four digits.
std::string measured(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string rate(double framesPerSecond) {
    return headless::shortestNumber(float(framesPerSecond));
}

// ---------------------------------------------------------------- [SECTION] Inputs

// What the options and the inputs settle about the clip before the plug-in is instantiated.
struct ClipSettings {
    PixelSize size;
    double framesPerSecond = kDefaultFramesPerSecond;
    FramePlan plan;
};

bool openInputs(const RenderOptions& options, std::vector<std::unique_ptr<FrameSource>>& sources,
                std::string& error) {
    for (const auto& path : options.inputPaths) {
        sources.push_back(openFrameSource(path, error, options.colourPath));
        if (!sources.back()) return false;
    }
    return true;
}

// "plug-in NAME is an effect", or for a chain "the chain A > B" (what needs the inputs).
std::string whatNeedsInputs(const PluginChain& chain) {
    const headless::PluginIdentity& first = chain.identity(0);
    if (chain.size() == 1)
        return "plug-in " + first.name + " is " + (first.type == FF_MIXER ? "a mixer" : "an effect");
    std::string names;
    for (std::size_t i = 0; i < chain.size(); ++i) names += (i > 0 ? " > " : "") + chain.identity(i).name;
    return "the chain " + names;
}

// Keeps as many inputs as the chain takes (saying so when some are left over), and fails
// when it needs more or, starting with a source, has no length to go by.
bool fitInputsToChain(const RenderOptions& options, const PluginChain& chain,
                      std::vector<std::unique_ptr<FrameSource>>& sources, std::string& error) {
    const headless::PluginIdentity& identity = chain.identity(0);
    const std::size_t needed = chain.inputsNeeded();
    if (sources.size() < needed) {
        error = whatNeedsInputs(chain) + " and needs " + std::to_string(needed) + " input(s); " +
                std::to_string(sources.size()) + " given with --input";
        return false;
    }
    if (sources.size() > needed && !options.quiet)
        std::cerr << "ffglhost: " << (chain.size() == 1 ? "plug-in " + identity.name : whatNeedsInputs(chain))
                  << " takes " << needed << " input(s); the other " << sources.size() - needed << " are ignored\n";
    sources.resize(needed);
    if (sources.empty() && !options.frames) {
        error = "plug-in " + identity.name + " is a source: give the number of frames with --frames";
        return false;
    }
    return true;
}

// Size: --size, else the first input's. Rate: --fps, else the first input video's, else 30.
bool settleClip(const RenderOptions& options, const headless::PluginIdentity& identity,
                const std::vector<std::unique_ptr<FrameSource>>& sources, ClipSettings& clip, std::string& error) {
    if (clip.size.width == 0) {
        if (sources.empty()) {
            error = "plug-in " + identity.name + " is a source: give the output size with --size";
            return false;
        }
        clip.size = {sources[0]->info().width, sources[0]->info().height};
    }
    clip.framesPerSecond = kDefaultFramesPerSecond;
    if (options.framesPerSecond)
        clip.framesPerSecond = *options.framesPerSecond;
    else
        for (const auto& source : sources)
            if (source->info().framesPerSecond > 0.0) {
                clip.framesPerSecond = source->info().framesPerSecond;
                break;
            }
    clip.plan = planFrames(options, sources);
    return true;
}

// ---------------------------------------------------------------- [SECTION] Session

// Instantiates the plug-ins at the clip's size and introduces the host.
bool startChain(const RenderOptions& options, const ClipSettings& clip, PluginChain& chain, std::string& error) {
    if (!chain.start(options.backend, clip.size.width, clip.size.height, options.quiet, error)) return false;
    for (std::size_t i = 0; i < chain.size(); ++i) chain.link(i).instance->setHostInfo(kHostName, kHostVersion);
    return true;
}

// Resolves every --set into constants and keyframes (applied frame by frame) of its plug-in.
bool resolveSettings(const RenderOptions& options, const ClipSettings& clip, PluginChain& chain,
                     std::vector<ParameterSchedule>& schedules, std::string& error) {
    std::vector<headless::ParameterTable> tables;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        headless::PluginInstance& instance = *chain.link(i).instance;
        tables.emplace_back(chain.link(i).library->describeParameters());
        tables.back().fillDisplayNames(instance);
        tables.back().allowOutOfRange(options.allowOutOfRange);
        names.push_back(chain.identity(i).name);
    }
    std::vector<const headless::ParameterTable*> tableList;
    for (const auto& table : tables) tableList.push_back(&table);
    schedules.resize(chain.size());
    const ClipTiming timing{clip.framesPerSecond, clip.plan.count.value_or(1)};
    for (const auto& setting : options.parameterSettings) {
        RoutedSetting routed;
        if (!routeSetting(tableList, names, setting, routed, error)) return false;
        if (!schedules[routed.plugin].add(tables[routed.plugin], routed.setting, timing, error)) return false;
    }
    return true;
}

// The settings' constants, applied before the first frame.
bool applyConstants(PluginChain& chain, const std::vector<ParameterSchedule>& schedules, std::string& error) {
    for (std::size_t i = 0; i < chain.size(); ++i)
        for (const auto& assignment : schedules[i].constants())
            if (!chain.link(i).instance->apply(assignment)) {
                error = "plug-in " + chain.identity(i).name + " refused the value for parameter \"" +
                        assignment.parameterName + "\"";
                return false;
            }
    return true;
}

// Whether colour is converted in GL: as asked, and for Auto, where the GL is not a software
// rasterizer. Without it, every source is told to deliver RGBA.
bool settleColourPath(const RenderOptions& options, const PluginChain& chain,
                      std::vector<std::unique_ptr<FrameSource>>& sources) {
    const bool planar = options.colourPath == ColourPath::Planar ||
                        (options.colourPath == ColourPath::Auto && !rendersInSoftware(chain.context().gl()));
    if (!planar)
        for (auto& source : sources) source->declinePlanes();
    return planar;
}

// The textures the plug-in reads, the framebuffer it draws into, and the input frames last
// read (frame 0 once made): RGBA, or for a source that delivers planes, its planes and the
// converter that turns them into its texture. They belong to the session's context.
struct FrameTextures {
    std::vector<headless::Image> inputFrames;
    std::vector<std::vector<std::uint8_t>> inputPlanes;
    std::vector<std::unique_ptr<PlanarInputConverter>> converters;  // null for RGBA sources
    std::vector<std::unique_ptr<headless::InputTexture>> textures;
    std::vector<const headless::InputTexture*> inputs;
    std::unique_ptr<headless::HostFramebuffer> framebuffer;

    void release() {
        for (auto& converter : converters)
            if (converter) converter->release();
        for (auto& texture : textures) texture->release();
        framebuffer->release();
    }
};

// Reads input i's next frame into its texture: planes converted in GL, or RGBA prepared and
// uploaded. False as FrameSource::next is.
bool readInputFrame(const RenderOptions& options, FrameSource& source, std::size_t i, FrameTextures& made,
                    std::string& error) {
    if (made.converters[i]) {
        if (!source.nextPlanes(made.inputPlanes[i], error)) return false;
        made.converters[i]->convert(made.inputPlanes[i].data(), *made.textures[i]);
        return true;
    }
    if (!source.next(made.inputFrames[i], error)) return false;
    prepareForUpload(made.inputFrames[i], source.info().hasAlpha, options.inputAlpha);
    made.textures[i]->upload(made.inputFrames[i].rgba.data());
    return true;
}

// The input picture as the plug-in got it (premultiplied RGBA, rows bottom-up), for the
// contact sheet: read back from the texture where it was converted in GL.
const headless::Image& uploadedInputFrame(FrameTextures& made, std::size_t i) {
    headless::Image& frame = made.inputFrames[i];
    if (!made.converters[i]) return frame;
    const headless::InputTexture& texture = *made.textures[i];
    const std::vector<std::uint8_t> hardware = texture.readHardwareRGBA8();
    frame.width = texture.width();
    frame.height = texture.height();
    frame.rgba.resize(std::size_t(frame.width) * frame.height * 4);
    for (std::uint32_t row = 0; row < frame.height; ++row)
        std::copy_n(hardware.begin() + std::ptrdiff_t(row) * texture.hardwareWidth() * 4, std::size_t(frame.width) * 4,
                    frame.rgba.begin() + std::ptrdiff_t(row) * frame.width * 4);
    return frame;
}

// Reads every input's first frame into a texture (padded as asked) and makes the framebuffer.
bool makeFrameTextures(const RenderOptions& options, const ClipSettings& clip,
                       std::vector<std::unique_ptr<FrameSource>>& sources, FrameTextures& made, std::string& error) {
    made.inputFrames.resize(sources.size());
    made.inputPlanes.resize(sources.size());
    made.converters.resize(sources.size());
    try {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const SourceInfo& info = sources[i]->info();
            if (info.planes) {
                made.converters[i] = std::make_unique<PlanarInputConverter>();
                if (!made.converters[i]->start(*info.planes, *info.colour, info.width, info.height,
                                               options.inputAlpha == InputAlpha::Straight, error))
                    return false;
                // The texture starts black; the first frame is converted into it below.
                made.inputFrames[i].rgba.assign(std::size_t(info.width) * info.height * 4, 0);
            } else if (!sources[i]->next(made.inputFrames[i], error)) {
                if (error.empty()) error = info.description + " has no frames";
                return false;
            } else {
                prepareForUpload(made.inputFrames[i], info.hasAlpha, options.inputAlpha);
            }
            made.textures.push_back(std::make_unique<headless::InputTexture>(
                made.inputFrames[i].rgba, info.width, info.height, paddedSide(info.width, options.padding),
                paddedSide(info.height, options.padding)));
            made.inputs.push_back(made.textures.back().get());
            if (info.planes && !readInputFrame(options, *sources[i], i, made, error)) {
                if (error.empty()) error = info.description + " has no frames";
                return false;
            }
        }
        made.framebuffer = std::make_unique<headless::HostFramebuffer>(clip.size.width, clip.size.height);
    } catch (const std::exception& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- [SECTION] Output

// The sink, the contact sheet, and for an opaque video written from planes, the reader that
// converts each output frame in GL (it belongs to the session's context).
struct RenderOutputs {
    std::unique_ptr<FrameSink> sink;
    std::unique_ptr<ContactSheet> sheet;
    std::unique_ptr<PlanarFrameReader> planes;
    std::string colourNote;  // for the summary: what was converted in GL
    std::string soundNote;   // for the summary: what became of the first input's sound

    void release() {
        if (planes) planes->release();
    }
};

// An opaque video is written with the matrix (and primaries and transfer tags) of the first
// input video ffmpeg can name, so that a BT.709 clip stays BT.709, else with ffmpeg's own
// default, BT.601; always in limited range, as ffmpeg writes yuv420p.
VideoColour outputColour(const std::vector<std::unique_ptr<FrameSource>>& sources) {
    VideoColour colour;
    for (const auto& source : sources)
        if (source->info().colour) {
            colour = *source->info().colour;
            break;
        }
    colour.range = ColourRange::Limited;
    return colour;
}

std::string describeColour(const std::string& pixelFormat, const VideoColour& colour) {
    return pixelFormat + " " + matrixTag(colour.matrix) + " " + rangeTag(colour.range);
}

// "colour converted in GL: in yuv420p bt709 tv, out yuv420p bt709 tv", or "" when ffmpeg
// converted everything.
std::string describeGlColour(const std::vector<std::unique_ptr<FrameSource>>& sources, const SinkSettings& sink) {
    std::string note;
    for (const auto& source : sources)
        if (source->info().planes)
            note += (note.empty() ? "in " : ", in ") + describeColour(source->info().planes->pixelFormat,
                                                                     *source->info().colour);
    if (sink.planarFrames) note += (note.empty() ? "out " : ", out ") + describeColour("yuv420p", sink.colour);
    return note.empty() ? note : "colour converted in GL: " + note;
}

// The first input's sound, for a video output: its first frames' worth, unless --no-audio
// leaves it out or --fps changes the clip's pace. Pictures, sequences, synthetic input and
// videos without sound have none to speak of. The note says what became of it.
std::optional<AudioCopy> planSound(const RenderOptions& options, const OutputFormat& format, const ClipSettings& clip,
                                   const std::vector<std::unique_ptr<FrameSource>>& sources, std::string& note) {
    if (format.kind != OutputKind::Video || sources.empty() || !sources[0]->info().audio) return std::nullopt;
    const SourceInfo& input = sources[0]->info();
    if (options.noAudio) {
        note = "no sound (--no-audio)";
        return std::nullopt;
    }
    if (std::abs(clip.framesPerSecond - input.framesPerSecond) > 1e-6 * input.framesPerSecond) {
        note = "sound dropped: --fps " + rate(clip.framesPerSecond) + " differs from the input's " +
               rate(input.framesPerSecond) + " fps";
        if (!options.quiet) std::cerr << "ffglhost: note: " << note << '\n';
        return std::nullopt;
    }
    AudioCopy sound{*input.audio, std::nullopt};
    if (clip.plan.count && !clip.plan.estimate) sound.seconds = double(*clip.plan.count) / input.framesPerSecond;
    note = audioEncodingFor(format.muxer, input.audio->codec).description;
    return sound;
}

bool openOutputs(const RenderOptions& options, const OutputFormat& format, const ClipSettings& clip,
                 const std::vector<std::unique_ptr<FrameSource>>& sources, bool planarColour, RenderOutputs& outputs,
                 std::string& error) {
    SinkSettings sinkSettings;
    sinkSettings.path = options.outputPath;
    sinkSettings.format = format;
    sinkSettings.width = clip.size.width;
    sinkSettings.height = clip.size.height;
    sinkSettings.framesPerSecond = clip.framesPerSecond;
    sinkSettings.expectedFrames = clip.plan.count && !clip.plan.estimate ? *clip.plan.count : 2;
    sinkSettings.colour = outputColour(sources);
    sinkSettings.replacesSequence = options.overwrite;
    sinkSettings.audio = planSound(options, format, clip, sources, outputs.soundNote);
    sinkSettings.planarFrames = planarColour && format.kind == OutputKind::Video &&
                                codecTakesPlanes(format.codec) && fitsPlanarOutput(clip.size.width, clip.size.height);
    if (sinkSettings.planarFrames) {
        outputs.planes = std::make_unique<PlanarFrameReader>();
        if (!outputs.planes->start(sinkSettings.colour, clip.size.width, clip.size.height, error)) return false;
    }
    outputs.colourNote = describeGlColour(sources, sinkSettings);
    outputs.sink = openFrameSink(sinkSettings, error);
    if (!outputs.sink) return false;
    if (!options.contactSheetPath.empty())
        outputs.sheet = std::make_unique<ContactSheet>(clip.plan.count.value_or(1), options.contactSheetRows);
    return true;
}

// Completes the output and the contact sheet, then says what was written and how fast.
bool finishOutputs(const RenderOptions& options, const OutputFormat& format, const ClipSettings& clip,
                   RenderOutputs& outputs, std::uint64_t frameCount, std::chrono::steady_clock::time_point started,
                   std::string& error) {
    std::string written;
    if (!outputs.sink->finish(written, error)) return false;
    if (outputs.sheet && !outputs.sheet->save(options.contactSheetPath, error)) return false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!options.quiet) {
        std::cout << "wrote " << written << " (" << frameCount << " frame" << (frameCount == 1 ? "" : "s") << ", "
                  << clip.size.width << "x" << clip.size.height << " at " << rate(clip.framesPerSecond) << " fps, "
                  << describeOutputFormat(format)
                  << (outputs.soundNote.empty() ? "" : "; " + outputs.soundNote)
                  << (outputs.colourNote.empty() ? "" : "; " + outputs.colourNote) << ") in " << measured(seconds) << " s";
        if (seconds > 0.0) std::cout << " (" << measured(double(frameCount) / seconds) << " frames/s)";
        std::cout << '\n';
        if (outputs.sheet) std::cout << "wrote contact sheet " << options.contactSheetPath << '\n';
    }
    return true;
}

// ---------------------------------------------------------------- [SECTION] Frame loop

enum class LoopEnd { Completed, Failed, Interrupted };

// Reads the next frame of every input that has an end and uploads it; pictures stay uploaded.
// False when an input ended (error empty) or failed (error set).
bool advanceInputs(const RenderOptions& options, std::vector<std::unique_ptr<FrameSource>>& sources,
                   FrameTextures& textures, std::string& error) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i]->info().frameCount) continue;
        if (!readInputFrame(options, *sources[i], i, textures, error)) return false;
    }
    return true;
}

// What the frame loop keeps from frame to frame: the output as read back and as stored, the
// animated parameters' values, and the hand-over of planes read back a frame late.
struct LoopState {
    headless::Image rendered;
    headless::Image stored;
    std::vector<std::vector<headless::ParameterAssignment>> animated;  // one list per plug-in
    PlanarFrameReader::Deliver writePlanes;
};

// Reads the output back and stores it: as planes converted in GL, or as RGBA (straight alpha
// where the sink keeps it); the RGBA picture also when the contact sheet wants this frame.
bool storeOutput(std::uint64_t index, FrameTextures& textures, RenderOutputs& outputs, LoopState& state,
                 std::string& error) {
    const bool onSheet = outputs.sheet && outputs.sheet->wants(index);
    if (outputs.planes) {
        if (!outputs.planes->push(*textures.framebuffer, state.writePlanes)) {
            if (error.empty()) error = "the output's planes could not be read back from GL";
            return false;
        }
        if (onSheet) textures.framebuffer->readRGBA8(state.rendered.rgba);
    } else {
        textures.framebuffer->readRGBA8(state.rendered.rgba);
        const headless::Image* toStore = &state.rendered;
        if (outputs.sink->keepsAlpha()) {
            state.stored.rgba.assign(state.rendered.rgba.begin(), state.rendered.rgba.end());
            headless::unpremultiplyAlpha(state.stored.rgba);
            toStore = &state.stored;
        }
        if (!outputs.sink->write(*toStore, error)) return false;
    }
    if (onSheet) {
        if (!textures.inputs.empty())
            outputs.sheet->add(index, uploadedInputFrame(textures, 0), state.rendered);
        else
            outputs.sheet->add(index, state.rendered, state.rendered);
    }
    return true;
}

// Runs frames until the plan, --frames or an input ends; frameCount says how many were made.
LoopEnd runFrameLoop(const RenderOptions& options, const ClipSettings& clip, PluginChain& chain,
                     std::vector<ParameterSchedule>& schedules, std::vector<std::unique_ptr<FrameSource>>& sources,
                     FrameTextures& textures, RenderOutputs& outputs, std::uint64_t& frameCount, std::string& error) {
    const headless::HostClockSettings clock{clip.framesPerSecond, options.beatsPerMinute, 4.0};
    const headless::GlFunctions& gl = chain.context().gl();
    LoopState state;
    state.rendered.width = clip.size.width;
    state.rendered.height = clip.size.height;
    state.stored = state.rendered;
    state.writePlanes = [&](const std::uint8_t* bytes, std::size_t count) {
        return outputs.sink->writePlanes(bytes, count, error);
    };
    // One list per plug-in, made once; a schedule with keyframes refills its own each frame.
    state.animated.resize(chain.size());
    PluginFrameReport report;
    report.quiet = options.quiet;
    report.failureHint = otherBackendHint(options.backend);
    ProgressBar progress("rendering", clip.plan.count, options.quiet);

    std::uint64_t index = 0;
    for (;; ++index) {
        if (clip.plan.count && !clip.plan.estimate && index >= *clip.plan.count) break;
        if (options.frames && index >= *options.frames) break;
        if (interruptRequested()) return LoopEnd::Interrupted;
        // Frame 0 was read with the textures.
        if (index > 0 && !advanceInputs(options, sources, textures, error)) {
            if (!error.empty()) return LoopEnd::Failed;
            break;
        }
        for (std::size_t i = 0; i < chain.size(); ++i)
            if (schedules[i].hasKeyframes()) schedules[i].assignmentsAt(index, state.animated[i]);
        if (!chain.renderFrame(index, headless::hostTimeAtFrame(clock, index), &state.animated, textures.inputs,
                               *textures.framebuffer, report, error))
            return LoopEnd::Failed;
        if (!storeOutput(index, textures, outputs, state, error)) return LoopEnd::Failed;
        // The frame is finished, the plug-ins' work and the read-back alike, before the next one
        // starts: a plug-in that polls a fence without waiting then finds the last frame's done,
        // on a fast machine or a slow one, under load or idle, and the render comes out the same.
        gl.Finish();
        progress.update(index + 1);
    }
    if (outputs.planes && !outputs.planes->flush(state.writePlanes)) {
        if (error.empty()) error = "the output's planes could not be read back from GL";
        return LoopEnd::Failed;
    }
    progress.finish();
    frameCount = index;
    if (index == 0) {
        error = "no frames to render: the input ended before its first frame";
        return LoopEnd::Failed;
    }
    return LoopEnd::Completed;
}

}  // namespace

// ---------------------------------------------------------------- [SECTION] The command

int runRender(const RenderOptions& options) {
    std::string error;
    ClipSettings clip;
    OutputFormat format;
    if (!checkOptions(options, clip.size, format, error)) return fail(RunError::OptionValue, error);
    if (!checkOutputsFree(options, format, error)) return fail(RunError::OutputExists, error);
    if (!setEnvironmentVariable(kOfflineRenderVariable, "1"))
        return fail(RunError::Run, std::string("could not set ") + kOfflineRenderVariable + " for the plug-ins");

    // Inputs first: a missing or unreadable input is the commonest mistake and needs no plug-in.
    std::vector<std::unique_ptr<FrameSource>> sources;
    if (!openInputs(options, sources, error)) return stop(options, RunError::Input, error);

    PluginChain chain;
    if (!chain.open(options.pluginPaths, options.quiet, error)) return stop(options, RunError::Plugin, error);
    if (!fitInputsToChain(options, chain, sources, error)) return stop(options, RunError::MissingOption, error);
    if (!settleClip(options, chain.identity(0), sources, clip, error))
        return stop(options, RunError::MissingOption, error);

    std::vector<ParameterSchedule> schedules;
    if (!startChain(options, clip, chain, error)) return stop(options, RunError::Plugin, error);
    if (!resolveSettings(options, clip, chain, schedules, error)) return stop(options, RunError::Setting, error);
    if (!applyConstants(chain, schedules, error)) return stop(options, RunError::Plugin, error);
    const bool planarColour = settleColourPath(options, chain, sources);
    // Made after the chain, so that they go first, while its context is current.
    FrameTextures textures;
    if (!makeFrameTextures(options, clip, sources, textures, error)) return stop(options, RunError::Run, error);

    // Nothing is opened for writing once an interrupt has come.
    RenderOutputs outputs;
    if (interruptRequested() || !openOutputs(options, format, clip, sources, planarColour, outputs, error))
        return stop(options, RunError::Run, error);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t frameCount = 0;
    if (runFrameLoop(options, clip, chain, schedules, sources, textures, outputs, frameCount, error) != LoopEnd::Completed)
        return stop(options, RunError::Run, error);
    if (!finishOutputs(options, format, clip, outputs, frameCount, started, error))
        return stop(options, RunError::Run, error);

    outputs.release();
    textures.release();
    return 0;
}

}  // namespace ffglhost
