/*
 * Runs one preview session, from reading the inputs to rendering frames and printing the command
 * that repeats them. openInputs has to come first, because it fixes the frame size and rate that
 * start builds the chain and the output framebuffer with. start then fills parallel lists, one
 * entry per plug-in, of parameter tables, histories and values. Parameter changes wait in one
 * queue until renderFrame hands them to their plug-ins, keeps them as current values and records
 * them under that frame's position. renderCommand reads the histories back up to the frame on
 * show. release must run before destruction, while the GL context still exists.
 */
#include "headless/commands/preview/PreviewPlayback.h"

#include "headless/commands/preview/logic/RenderCommandLine.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlFunctions.h"
#include "headless/session/ChainSettings.h"
#include "headless/session/SizeArgument.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>

namespace ffglhost::preview {
namespace {

constexpr const char* kHostName = "ffglhost preview";
// The viewport when neither a size nor an input file is given. It stays in force when
// fitInputsToChain adds performers later.
constexpr std::uint32_t kPerformersWidth = 640, kPerformersHeight = 360;

// A steady clock, so a change of the system time cannot distort the one-second window the frame
// rate is counted over.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Copies number and text alike; isText, taken from the declared type, says which of the two
// applies.
headless::ParameterAssignment assignmentFor(const headless::ParameterDescription& parameter,
                                            const ParameterValue& value) {
    headless::ParameterAssignment assignment;
    assignment.index = parameter.index;
    assignment.parameterName = parameter.name;
    assignment.isText = headless::takesText(parameter.type);
    assignment.value = value.number;
    assignment.text = value.text;
    return assignment;
}

}  // namespace

// release() has let go of the GL objects while the window's context was current.
PreviewPlayback::~PreviewPlayback() = default;

bool PreviewPlayback::openInputs(std::string& error) {
    for (const auto& path : options_.inputPaths) {
        auto input = LoopingInput::open(path, options_.inputAlpha, error);
        if (!input) return false;
        inputs_.push_back(std::move(input));
    }
    // The viewport is the size option if given, else the first input's size, else the performers'
    // size. Later inputs of other sizes do not affect it.
    PixelSize size{kPerformersWidth, kPerformersHeight};
    if (!options_.size.empty()) {
        if (!parseSize(options_.size, size, error)) return false;
    } else if (!inputs_.empty()) {
        size = {inputs_.front()->info().width, inputs_.front()->info().height};
    }
    width_ = size.width;
    height_ = size.height;
    // An explicit rate wins; otherwise the first input with a rate above zero decides. Inputs
    // reporting 0 and then 25 give 25, and if none reports a rate the default stands.
    framesPerSecond_ = kDefaultFramesPerSecond;
    if (options_.framesPerSecond) {
        framesPerSecond_ = *options_.framesPerSecond;
    } else {
        for (const auto& input : inputs_)
            if (input->info().framesPerSecond > 0.0) {
                framesPerSecond_ = input->info().framesPerSecond;
                break;
            }
    }
    return true;
}

std::vector<std::string> PreviewPlayback::pluginNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < chain_.size(); ++i) names.push_back(chain_.identity(i).name);
    return names;
}

// Until the chain is opened there are no identities to read, so the plug-in paths stand in, joined
// the same way.
std::string PreviewPlayback::pluginName() const {
    if (chain_.size() == 0) {
        std::string paths;
        for (const auto& path : options_.pluginPaths) paths += (paths.empty() ? "" : " > ") + path;
        return paths;
    }
    std::string names;
    for (const auto& name : pluginNames()) names += (names.empty() ? "" : " > ") + name;
    return names;
}

std::string PreviewPlayback::pluginName(std::size_t plugin) const {
    return chain_.identity(plugin).name;
}

std::string PreviewPlayback::inputDescription() const {
    if (inputs_.empty()) return "no input";
    std::string text;
    for (const auto& input : inputs_) text += (text.empty() ? "" : " + ") + input->info().description;
    return text;
}

// kind is set before each stage, so an early return reports the stage that failed. After success
// it still holds the last stage's value and means nothing.
bool PreviewPlayback::start(std::unique_ptr<headless::GlContext> context, const PreviewGl& gl, RunError& kind,
                            std::string& error) {
    kind = RunError::Plugin;
    if (!chain_.open(options_.pluginPaths, false, error)) return false;
    kind = RunError::Run;
    // Needs the opened chain, which knows how many inputs it takes.
    if (!fitInputsToChain(error)) return false;
    kind = RunError::Plugin;
    if (!chain_.start(std::move(context), width_, height_, false, error)) return false;
    for (std::size_t i = 0; i < chain_.size(); ++i) chain_.link(i).instance->setHostInfo(kHostName, kHostVersion);
    // Has to come before the settings: resolve searches these tables, and the starting values must
    // be read before any change goes out.
    readParameters();
    kind = RunError::Setting;
    for (const auto& setting : options_.parameterSettings) {
        ParameterChange change;
        if (!resolve(setting, change, error)) return false;
        // Only queued here, so the settings reach the plug-ins with the first rendered frame. When
        // a parameter is set twice, both go in order and the later value is the one kept.
        queueChange(change);
    }
    kind = RunError::Run;
    if (!makeTextures(error)) return false;
    timer_.create(gl);
    return true;
}

// Keeps as many inputs as the chain takes (saying so when some are left over); the ones not
// given are the synthetic performers.
bool PreviewPlayback::fitInputsToChain(std::string& error) {
    const std::size_t needed = chain_.inputsNeeded();
    if (inputs_.size() > needed) {
        std::cerr << "ffglhost: " << (chain_.size() == 1 ? "plug-in " : "the chain ") << pluginName() << " takes "
                  << needed << " input(s); the other " << inputs_.size() - needed << " are ignored\n";
        // Drops inputs from the end, so the first ones keep their places. The size and rate
        // already taken from the inputs stay, even if no input is left.
        inputs_.resize(needed);
    }
    while (inputs_.size() < needed) {
        auto performers = LoopingInput::open("", options_.inputAlpha, error);
        if (!performers) return false;
        // Only the first performers, with no input files and no explicit rate, set the frame rate.
        // If a chain needs two inputs and one video is given, the performers fill the second place
        // and the rate from openInputs stays.
        if (options_.inputPaths.empty() && inputs_.empty() && !options_.framesPerSecond)
            framesPerSecond_ = performers->info().framesPerSecond;
        inputs_.push_back(std::move(performers));
    }
    return true;
}

// Each plug-in's parameter table, and each parameter's value as the plug-in starts with it.
void PreviewPlayback::readParameters() {
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        parameters_.emplace_back(chain_.link(i).library->describeParameters());
        // This reference holds for one pass only: the next emplace_back may move the tables.
        headless::ParameterTable& table = parameters_.back();
        table.fillDisplayNames(*chain_.link(i).instance);
        table.allowOutOfRange(options_.allowOutOfRange);
        histories_.emplace_back(table.parameters());
        std::map<std::uint32_t, ParameterValue>& values = values_.emplace_back();
        for (const auto& parameter : table.parameters()) {
            ParameterValue value = valueInPlugin(i, parameter);
            // A plug-in that does not answer (FF_FAIL read as a float is NaN) is at its default.
            if (!std::isfinite(value.number)) value = defaultValueOf(parameter);
            values[parameter.index] = value;
            // What the plug-in starts from, when it is not its declared default.
            if (value != defaultValueOf(parameter)) histories_.back().record(parameter.index, 0, value);
        }
    }
}

// Each input's first frame in a texture of its own, and the framebuffer the last plug-in draws into.
bool PreviewPlayback::makeTextures(std::string& error) {
    // The texture and framebuffer constructors report failure by throwing; it is turned into the
    // error text that start returns.
    try {
        std::string reason;
        for (const auto& input : inputs_) {
            const headless::Image* frame = input->frameAt(0, reason);
            if (!frame) {
                error = reason;
                return false;
            }
            textures_.push_back(std::make_unique<headless::InputTexture>(frame->rgba, frame->width, frame->height));
            // Plain pointers into textures_, in input order, in the form the chain takes them.
            // They must be cleared together with their owners, as release does.
            textureList_.push_back(textures_.back().get());
            // Remembers which clip frame the texture holds, so renderFrame can tell whether a new
            // upload is needed.
            uploadedFrame_.push_back(input->clipFrame());
        }
        framebuffer_ = std::make_unique<headless::HostFramebuffer>(width_, height_);
    } catch (const std::exception& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

ParameterValue PreviewPlayback::valueInPlugin(std::size_t plugin,
                                              const headless::ParameterDescription& parameter) const {
    const headless::PluginInstance& instance = *chain_.link(plugin).instance;
    ParameterValue value;
    if (headless::takesText(parameter.type))
        value.text = instance.textParameter(parameter.index);
    else
        value.number = instance.parameter(parameter.index);
    return value;
}

// Lays the queued changes over the values last sent, so a control shows an edit before the next
// frame is rendered. With 0.2 sent and 0.5 then 0.7 queued, the result is 0.7.
std::map<std::uint32_t, ParameterValue> PreviewPlayback::currentValues(std::size_t plugin) const {
    std::map<std::uint32_t, ParameterValue> values = values_[plugin];
    for (const auto& change : queued_)
        if (change.plugin == plugin) values[change.index] = change.value;
    return values;
}

// Works in two steps: routeSetting picks the plug-in, then that plug-in's table reads the name and
// value. Nothing is queued; the caller does that.
bool PreviewPlayback::resolve(const std::string& setting, ParameterChange& change, std::string& error) const {
    std::vector<const headless::ParameterTable*> tables;
    for (const auto& table : parameters_) tables.push_back(&table);
    RoutedSetting routed;
    if (!routeSetting(tables, pluginNames(), setting, routed, error)) return false;
    headless::ParameterAssignment assignment;
    if (!parameters_[routed.plugin].resolve(routed.setting, assignment, error)) return false;
    change.plugin = routed.plugin;
    change.index = assignment.index;
    // The half that does not apply is blanked, so equal settings also compare equal as
    // ParameterValue.
    change.value.number = assignment.isText ? 0.0f : assignment.value;
    change.value.text = assignment.isText ? assignment.text : "";
    return true;
}

bool PreviewPlayback::locate(const std::string& name, std::size_t& plugin,
                             const headless::ParameterDescription*& parameter, std::string& error) const {
    std::vector<const headless::ParameterTable*> tables;
    for (const auto& table : parameters_) tables.push_back(&table);
    RoutedSetting routed;
    // routeSetting expects a setting, so an empty one is made and its "=" cut off again below:
    // "Speed" goes in as "Speed=" and is looked up as "Speed".
    if (!routeSetting(tables, pluginNames(), name + "=", routed, error)) return false;
    plugin = routed.plugin;
    const std::string bare = routed.setting.substr(0, routed.setting.size() - 1);
    // Points into the table held by parameters_, so it is valid only as long as that table is.
    parameter = parameters_[plugin].find(bare);
    if (!parameter) {
        error = parameters_[plugin].unknownParameterText(bare);
        return false;
    }
    return true;
}

void PreviewPlayback::queueChange(const ParameterChange& change) {
    queued_.push_back(change);
}

// The 0 is kept apart from the 1 because both in one queue would go out with the same frame.
// renderFrame queues the 0 once the frame with the 1 has been rendered.
void PreviewPlayback::queueEvent(std::size_t plugin, std::uint32_t index) {
    queued_.push_back({plugin, index, {1.0f, ""}});
    eventsToRelease_.push_back({plugin, index, {0.0f, ""}});
}

// Inputs without a length are passed over: lengths of 300, none and 120 give 120.
std::optional<std::uint64_t> PreviewPlayback::clipLength() const {
    std::optional<std::uint64_t> shortest;
    for (const auto& input : inputs_)
        if (const auto length = input->length(); length && (!shortest || *length < *shortest)) shortest = length;
    return shortest;
}

bool PreviewPlayback::renderFrame(std::uint64_t position, const headless::HostTime& time, std::string& error) {
    if (!chain_.started()) return false;
    chain_.context().makeCurrent();
    // Inputs come before the queue is touched, so if one fails the queued changes are still there
    // for the next call.
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        const headless::Image* frame = inputs_[i]->frameAt(position, error);
        if (!frame) return false;
        // Skips the upload while an input stays on the same clip frame, as when a paused frame is
        // rendered again. The first frame is uploaded regardless.
        if (inputs_[i]->clipFrame() != uploadedFrame_[i] || !hasFrame_) {
            textures_[i]->upload(frame->rgba.data());
            uploadedFrame_[i] = inputs_[i]->clipFrame();
        }
    }
    // One list per plug-in, kept from frame to frame.
    changes_.resize(chain_.size());
    for (auto& list : changes_) list.clear();
    for (const auto& change : queued_) {
        const headless::ParameterDescription* parameter = nullptr;
        for (const auto& candidate : parameters_[change.plugin].parameters())
            if (candidate.index == change.index) parameter = &candidate;
        // A change whose index the plug-in does not have is dropped: it is neither sent, kept as a
        // value nor recorded.
        if (!parameter) continue;
        changes_[change.plugin].push_back(assignmentFor(*parameter, change.value));
        values_[change.plugin][change.index] = change.value;
        // Stamped with the position being rendered, not the moment of the edit, so the history
        // matches what the plug-in received at each frame.
        histories_[change.plugin].record(change.index, position, change.value);
    }
    queued_.clear();
    PluginFrameReport report;
    report.observer = &timer_;
    const bool processed = chain_.renderFrame(position, time, &changes_, textureList_, *framebuffer_, report, error);
    // An event is on for the one frame it was pressed in.
    for (const auto& release : eventsToRelease_) queueChange(release);
    // The releases now sit in the queue, which was emptied before they were added, and go out with
    // the next frame.
    eventsToRelease_.clear();
    hasFrame_ = true;
    shownPosition_ = position;
    const double now = secondsNow();
    // Keeps the times of the last second only, oldest first, so old entries are dropped from the
    // front.
    renderTimes_.push_back(now);
    while (!renderTimes_.empty() && now - renderTimes_.front() > 1.0) renderTimes_.pop_front();
    return processed;
}

void PreviewPlayback::release() {
    // Nothing to do if the chain was never opened or its context is already gone, so a second call
    // returns here.
    if (chain_.size() == 0 || !chain_.link(0).context) return;
    chain_.context().makeCurrent();
    for (auto& texture : textures_) texture->release();
    textures_.clear();
    textureList_.clear();
    if (framebuffer_) framebuffer_->release();
    framebuffer_.reset();
    timer_.release();
    // The window's context goes with the window; the libraries stay until the end.
    chain_.release();
    // The context is detached from the thread before it is destroyed. Resetting it also makes the
    // check at the top hold from now on.
    chain_.context().releaseCurrent();
    chain_.link(0).context.reset();
}

// Divides the colour by alpha again: half-transparent red, held as 128, 0, 0, 128, becomes 255, 0,
// 0, 128.
headless::Image PreviewPlayback::outputPicture() const {
    headless::Image picture = outputOverBlack();
    headless::unpremultiplyAlpha(picture.rgba);
    return picture;
}

// Premultiplied colour already is the colour over black, so the pixels are read as they are.
// Before start and after release there is no framebuffer and the picture is empty.
headless::Image PreviewPlayback::outputOverBlack() const {
    headless::Image picture;
    if (!framebuffer_) return picture;
    picture.width = framebuffer_->width();
    picture.height = framebuffer_->height();
    framebuffer_->readRGBA8(picture.rgba);
    return picture;
}

double PreviewPlayback::framesPerSecondRendered() const {
    const double now = secondsNow();
    std::size_t count = 0;
    // Counts afresh rather than taking the list's size, because old times are removed only when a
    // frame is rendered. While paused, the figure therefore falls to 0.
    for (double time : renderTimes_) count += now - time <= 1.0;
    return double(count);
}

// The last line is reached only by a loaded chain that takes no input. With performers the first
// return hands back the empty list of given paths.
std::vector<std::string> PreviewPlayback::namingInputs() const {
    if (!options_.inputPaths.empty() || !inputs_.empty() || chain_.size() == 0) return options_.inputPaths;
    return {std::filesystem::u8path(options_.pluginPaths.front()).filename().u8string()};
}

// Goes through inputs_ rather than the given paths, so inputs the chain ignored are left out of
// the command.
std::string PreviewPlayback::renderCommand(std::vector<std::string>& notes) const {
    RenderCommand command;
    command.program = options_.program;
    command.pluginPaths = options_.pluginPaths;
    command.allowOutOfRange = options_.allowOutOfRange;
    // The inputs the plug-in gets: those given, then the performers for any it needed more.
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        command.inputPaths.push_back(i < options_.inputPaths.size() ? options_.inputPaths[i] : "");
    command.size = options_.size;
    // A source has no input to take its size from.
    if (command.size.empty() && inputs_.empty()) command.size = std::to_string(width_) + "x" + std::to_string(height_);
    command.framesPerSecond = options_.framesPerSecond;
    command.beatsPerMinute = options_.beatsPerMinute;
    command.inputAlphaMatte = options_.inputAlpha == InputAlpha::Matte;
    for (std::size_t i = 0; i < histories_.size(); ++i)
        for (const auto& setting : histories_[i].settings(shownPosition_, notes))
            command.settings.push_back(addressedSetting(i, histories_.size(), setting));
    // Positions count from 0, so with frame 99 on show the command renders 100 frames.
    command.frameCount = shownPosition_ + 1;
    // In a clip of 100 frames, position 99 is still the first pass and adds no note; position 100
    // does.
    if (const auto length = clipLength(); length && shownPosition_ >= *length)
        notes.push_back("the preview went round the clip (" + std::to_string(*length) +
                        " frames); a render does not loop: it stops at the clip's end, and the frames in the "
                        "command count from the preview's first frame");
    command.outputPath = defaultRenderOutput(namingInputs());
    return commandLineText(command);
}

}  // namespace ffglhost::preview
