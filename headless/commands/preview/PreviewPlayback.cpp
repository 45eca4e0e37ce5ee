#include "headless/commands/preview/PreviewPlayback.h"

#include "headless/commands/preview/RenderCommandLine.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/GlFunctions.h"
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
constexpr std::uint32_t kPerformersWidth = 640, kPerformersHeight = 360;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

headless::ParameterAssignment assignmentFor(const headless::ParameterDescription& parameter,
                                            const ParameterValue& value) {
    headless::ParameterAssignment assignment;
    assignment.index = parameter.index;
    assignment.parameterName = parameter.name;
    assignment.isText = parameter.type == FF_TYPE_TEXT;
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
    PixelSize size{kPerformersWidth, kPerformersHeight};
    if (!options_.size.empty()) {
        if (!parseSize(options_.size, size, error)) return false;
    } else if (!inputs_.empty()) {
        size = {inputs_.front()->info().width, inputs_.front()->info().height};
    }
    width_ = size.width;
    height_ = size.height;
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

std::string PreviewPlayback::pluginName() const {
    return session_.library ? session_.library->identity().name : options_.pluginPath;
}

std::string PreviewPlayback::inputDescription() const {
    if (inputs_.empty()) return "no input";
    std::string text;
    for (const auto& input : inputs_) text += (text.empty() ? "" : " + ") + input->info().description;
    return text;
}

bool PreviewPlayback::start(std::unique_ptr<headless::GlContext> context, const PreviewGl& gl, std::string& error) {
    if (!openPluginLibrary(options_.pluginPath, session_, false, error)) return false;
    if (!fitInputsToPlugin(error)) return false;
    if (!startPluginInstance(session_, std::move(context), width_, height_, false, error)) return false;
    session_.instance->setHostInfo(kHostName, kHostVersion);
    readParameters();
    for (const auto& setting : options_.parameterSettings) {
        std::uint32_t index = 0;
        ParameterValue value;
        if (!resolve(setting, index, value, error)) return false;
        queueChange(index, value);
    }
    if (!makeTextures(error)) return false;
    timer_.create(gl);
    return true;
}

// Keeps as many inputs as the plug-in takes (saying so when some are left over); the ones not
// given are the synthetic performers.
bool PreviewPlayback::fitInputsToPlugin(std::string& error) {
    const headless::PluginIdentity& identity = session_.library->identity();
    const std::size_t needed = inputsNeeded(identity.type);
    if (inputs_.size() > needed) {
        std::cerr << "ffglhost: plug-in " << identity.name << " takes " << needed << " input(s); the other "
                  << inputs_.size() - needed << " are ignored\n";
        inputs_.resize(needed);
    }
    while (inputs_.size() < needed) {
        auto performers = LoopingInput::open("", options_.inputAlpha, error);
        if (!performers) return false;
        if (options_.inputPaths.empty() && inputs_.empty() && !options_.framesPerSecond)
            framesPerSecond_ = performers->info().framesPerSecond;
        inputs_.push_back(std::move(performers));
    }
    return true;
}

// The parameter table, and each parameter's value as the plug-in starts with it.
void PreviewPlayback::readParameters() {
    headless::PluginInstance& instance = *session_.instance;
    parameters_ = headless::ParameterTable(session_.library->describeParameters());
    parameters_.fillDisplayNames(instance);
    history_ = std::make_unique<ParameterHistory>(parameters_.parameters());
    for (const auto& parameter : parameters_.parameters()) {
        ParameterValue value;
        if (parameter.type == FF_TYPE_TEXT)
            value.text = instance.textParameter(parameter.index);
        else
            value.number = instance.parameter(parameter.index);
        // A plug-in that does not answer (FF_FAIL read as a float is NaN) is at its default.
        if (!std::isfinite(value.number)) value = defaultValueOf(parameter);
        values_[parameter.index] = value;
        // What the plug-in starts from, when it is not its declared default.
        if (value != defaultValueOf(parameter)) history_->record(parameter.index, 0, value);
    }
}

// Each input's first frame in a texture of its own, and the framebuffer the plug-in draws into.
bool PreviewPlayback::makeTextures(std::string& error) {
    try {
        std::string reason;
        for (const auto& input : inputs_) {
            const headless::Image* frame = input->frameAt(0, reason);
            if (!frame) {
                error = reason;
                return false;
            }
            textures_.push_back(std::make_unique<headless::InputTexture>(frame->rgba, frame->width, frame->height));
            textureList_.push_back(textures_.back().get());
            uploadedFrame_.push_back(input->clipFrame());
        }
        framebuffer_ = std::make_unique<headless::HostFramebuffer>(width_, height_);
    } catch (const std::exception& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

std::map<std::uint32_t, ParameterValue> PreviewPlayback::currentValues() const {
    std::map<std::uint32_t, ParameterValue> values = values_;
    for (const auto& change : queued_) values[change.index] = change.value;
    return values;
}

bool PreviewPlayback::resolve(const std::string& setting, std::uint32_t& index, ParameterValue& value,
                              std::string& error) const {
    headless::ParameterAssignment assignment;
    if (!parameters_.resolve(setting, assignment, error)) return false;
    index = assignment.index;
    value.number = assignment.isText ? 0.0f : assignment.value;
    value.text = assignment.isText ? assignment.text : "";
    return true;
}

void PreviewPlayback::queueChange(std::uint32_t index, const ParameterValue& value) {
    queued_.push_back({index, value});
}

void PreviewPlayback::queueEvent(std::uint32_t index) {
    queued_.push_back({index, {1.0f, ""}});
    eventsToRelease_.push_back(index);
}

std::optional<std::uint64_t> PreviewPlayback::clipLength() const {
    std::optional<std::uint64_t> shortest;
    for (const auto& input : inputs_)
        if (const auto length = input->length(); length && (!shortest || *length < *shortest)) shortest = length;
    return shortest;
}

bool PreviewPlayback::renderFrame(std::uint64_t position, const headless::HostTime& time, std::string& error) {
    if (!session_.instance) return false;
    session_.context->makeCurrent();
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        const headless::Image* frame = inputs_[i]->frameAt(position, error);
        if (!frame) return false;
        if (inputs_[i]->clipFrame() != uploadedFrame_[i] || !hasFrame_) {
            textures_[i]->upload(frame->rgba.data());
            uploadedFrame_[i] = inputs_[i]->clipFrame();
        }
    }
    std::vector<headless::ParameterAssignment> changes;
    for (const auto& change : queued_) {
        const headless::ParameterDescription* parameter = nullptr;
        for (const auto& candidate : parameters_.parameters())
            if (candidate.index == change.index) parameter = &candidate;
        if (!parameter) continue;
        changes.push_back(assignmentFor(*parameter, change.value));
        values_[change.index] = change.value;
        history_->record(change.index, position, change.value);
    }
    queued_.clear();
    PluginFrameReport report;
    report.observer = &timer_;
    const bool processed =
        renderPluginFrame(session_, {position, time, &changes, &textureList_, framebuffer_.get()}, report, error);
    // An event is on for the one frame it was pressed in.
    for (std::uint32_t index : eventsToRelease_) queueChange(index, {0.0f, ""});
    eventsToRelease_.clear();
    hasFrame_ = true;
    shownPosition_ = position;
    const double now = secondsNow();
    renderTimes_.push_back(now);
    while (!renderTimes_.empty() && now - renderTimes_.front() > 1.0) renderTimes_.pop_front();
    return processed;
}

void PreviewPlayback::release() {
    if (!session_.context) return;
    session_.context->makeCurrent();
    for (auto& texture : textures_) texture->release();
    textures_.clear();
    textureList_.clear();
    if (framebuffer_) framebuffer_->release();
    framebuffer_.reset();
    timer_.release();
    if (session_.instance) session_.instance->release();
    // The window's context goes with the window; the library stays until the end.
    session_.instance.reset();
    session_.context->releaseCurrent();
    session_.context.reset();
}

headless::Image PreviewPlayback::outputPicture() const {
    headless::Image picture = outputOverBlack();
    headless::unpremultiplyAlpha(picture.rgba);
    return picture;
}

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
    for (double time : renderTimes_) count += now - time <= 1.0;
    return double(count);
}

std::vector<std::string> PreviewPlayback::namingInputs() const {
    if (!options_.inputPaths.empty() || !inputs_.empty() || !session_.library) return options_.inputPaths;
    return {std::filesystem::u8path(options_.pluginPath).filename().u8string()};
}

std::string PreviewPlayback::renderCommand(std::vector<std::string>& notes) const {
    RenderCommand command;
    command.program = options_.program;
    command.pluginPath = options_.pluginPath;
    // The inputs the plug-in gets: those given, then the performers for any it needed more.
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        command.inputPaths.push_back(i < options_.inputPaths.size() ? options_.inputPaths[i] : "");
    command.size = options_.size;
    // A source has no input to take its size from.
    if (command.size.empty() && inputs_.empty()) command.size = std::to_string(width_) + "x" + std::to_string(height_);
    command.framesPerSecond = options_.framesPerSecond;
    command.beatsPerMinute = options_.beatsPerMinute;
    command.inputAlphaMatte = options_.inputAlpha == InputAlpha::Matte;
    if (history_) command.settings = history_->settings(shownPosition_, notes);
    command.frameCount = shownPosition_ + 1;
    if (const auto length = clipLength(); length && shownPosition_ >= *length)
        notes.push_back("the preview went round the clip (" + std::to_string(*length) +
                        " frames); a render does not loop: it stops at the clip's end, and the frames in the "
                        "command count from the preview's first frame");
    command.outputPath = defaultRenderOutput(namingInputs());
    return commandLineText(command);
}

}  // namespace ffglhost::preview
