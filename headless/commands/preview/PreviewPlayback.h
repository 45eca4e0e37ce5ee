// What the preview plays: the plug-in (or the chain of them) in the window's context, its inputs looping,
// their textures, the output framebuffer, the parameter values and their history, and the
// frames themselves. Changes to parameters are queued and go out with the next frame, which
// is the frame the history stamps them with.
#pragma once

#include "headless/commands/preview/GpuFrameTimer.h"
#include "headless/commands/preview/LoopingInput.h"
#include "headless/commands/preview/logic/ParameterHistory.h"
#include "headless/commands/preview/PreviewCommand.h"
#include "headless/core/HostClock.h"
#include "headless/core/ParameterTable.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/session/ExitStatus.h"
#include "headless/session/InputOptions.h"
#include "headless/session/PluginChain.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost::preview {

// A value for one parameter of one plug-in of the chain.
struct ParameterChange {
    std::size_t plugin = 0;
    std::uint32_t index = 0;
    ParameterValue value;
};

class PreviewPlayback {
public:
    explicit PreviewPlayback(const PreviewOptions& options) : options_(options) {}
    ~PreviewPlayback();

    // Inputs, before the plug-ins: false and an error for an input that cannot be read.
    bool openInputs(std::string& error);
    // Loads and instantiates the plug-ins in context, applies --set and makes the textures.
    // False, the kind of error and the diagnostics (with what the plug-in printed) when one
    // cannot be started or a --set cannot be resolved.
    bool start(std::unique_ptr<headless::GlContext> context, const PreviewGl& gl, RunError& kind, std::string& error);
    // For the window's size before the plug-ins are loaded.
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    double framesPerSecond() const { return framesPerSecond_; }
    bool started() const { return chain_.started(); }
    // The plug-in's name, or the chain's ("A > B").
    std::string pluginName() const;
    std::string inputDescription() const;

    // The plug-ins of the chain (those loaded), each with its parameters and their values.
    std::size_t pluginCount() const { return parameters_.size(); }
    std::string pluginName(std::size_t plugin) const;
    const headless::ParameterTable& parameters(std::size_t plugin) const { return parameters_[plugin]; }
    std::map<std::uint32_t, ParameterValue> currentValues(std::size_t plugin) const;
    // The parameter's value as the plug-in answers it now (function 9): text for text and file
    // parameters, a number for the others (NaN where it answers FF_FAIL).
    ParameterValue valueInPlugin(std::size_t plugin, const headless::ParameterDescription& parameter) const;
    // "NAME=VALUE" (or "N:NAME=VALUE") as --set reads it; false and an error if it does not resolve.
    bool resolve(const std::string& setting, ParameterChange& change, std::string& error) const;
    // "NAME" (or "N:NAME"): the plug-in that has it and its description; false and an error if
    // none (or several) has it.
    bool locate(const std::string& name, std::size_t& plugin, const headless::ParameterDescription*& parameter,
                std::string& error) const;
    void queueChange(const ParameterChange& change);
    void queueEvent(std::size_t plugin, std::uint32_t index);

    // Frames in the clip, when known (the shortest input's; none for pictures only).
    std::optional<std::uint64_t> clipLength() const;

    // Renders the frame at this position of the clip with this host time. False and an error
    // if an input or a plug-in fails.
    bool renderFrame(std::uint64_t position, const headless::HostTime& time, std::string& error);
    bool hasFrame() const { return hasFrame_; }
    std::uint64_t shownPosition() const { return shownPosition_; }

    const headless::HostFramebuffer* output() const { return framebuffer_.get(); }
    const headless::InputTexture* firstInput() const { return textures_.empty() ? nullptr : textures_.front().get(); }

    // The output on show as a picture file stores it: straight alpha, rows bottom-up.
    headless::Image outputPicture() const;
    // The output as a video without alpha stores it: colour over black.
    headless::Image outputOverBlack() const;

    GpuFrameTimer& gpuTimer() { return timer_; }
    // Frames the plug-ins rendered over the last second.
    double framesPerSecondRendered() const;

    // What names the files written beside the input (see besideInput): the inputs given; none
    // for the performers; for a source, its plug-in file's name in the current folder.
    std::vector<std::string> namingInputs() const;

    // The render command for frames 0 .. the one on show.
    std::string renderCommand(std::vector<std::string>& notes) const;

    // Makes the window's context current and releases every GL object of the session (the
    // destructor makes no GL call).
    void release();

private:
    bool fitInputsToChain(std::string& error);
    void readParameters();
    bool makeTextures(std::string& error);
    std::vector<std::string> pluginNames() const;

    PreviewOptions options_;
    std::vector<std::unique_ptr<LoopingInput>> inputs_;
    std::uint32_t width_ = 0, height_ = 0;
    double framesPerSecond_ = kDefaultFramesPerSecond;
    PluginChain chain_;
    // One of each per plug-in of the chain.
    std::vector<headless::ParameterTable> parameters_;
    std::vector<ParameterHistory> histories_;
    std::vector<std::map<std::uint32_t, ParameterValue>> values_;
    std::vector<std::unique_ptr<headless::InputTexture>> textures_;
    std::vector<const headless::InputTexture*> textureList_;
    std::vector<std::uint64_t> uploadedFrame_;
    std::unique_ptr<headless::HostFramebuffer> framebuffer_;
    GpuFrameTimer timer_;
    std::vector<ParameterChange> queued_;
    std::vector<std::vector<headless::ParameterAssignment>> changes_;  // what goes out with a frame
    std::vector<ParameterChange> eventsToRelease_;
    bool hasFrame_ = false;
    std::uint64_t shownPosition_ = 0;
    std::deque<double> renderTimes_;
};

}  // namespace ffglhost::preview
