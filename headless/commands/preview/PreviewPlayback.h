// What the preview plays: the plug-in session in the window's context, its inputs looping,
// their textures, the output framebuffer, the parameter values and their history, and the
// frames themselves. Changes to parameters are queued and go out with the next frame, which
// is the frame the history stamps them with.
#pragma once

#include "headless/commands/preview/GpuFrameTimer.h"
#include "headless/commands/preview/LoopingInput.h"
#include "headless/commands/preview/ParameterHistory.h"
#include "headless/commands/preview/PreviewCommand.h"
#include "headless/core/HostClock.h"
#include "headless/core/ParameterTable.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/session/InputOptions.h"
#include "headless/session/PluginFrame.h"
#include "headless/session/PluginSession.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost::preview {

class PreviewPlayback {
public:
    explicit PreviewPlayback(const PreviewOptions& options) : options_(options) {}
    ~PreviewPlayback();

    // Inputs, before the plug-in: false and an error for an input that cannot be read.
    bool openInputs(std::string& error);
    // Loads and instantiates the plug-in in context and makes the textures. False and the
    // diagnostics (with what the plug-in printed) when it cannot be started.
    bool start(std::unique_ptr<headless::GlContext> context, const PreviewGl& gl, std::string& error);
    // For the window's size before the plug-in is loaded.
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    double framesPerSecond() const { return framesPerSecond_; }
    bool started() const { return session_.instance != nullptr; }
    std::string pluginName() const;
    std::string inputDescription() const;

    const headless::ParameterTable& parameters() const { return parameters_; }
    std::map<std::uint32_t, ParameterValue> currentValues() const;
    // "NAME=VALUE" as --set reads it; false and an error if it does not resolve.
    bool resolve(const std::string& setting, std::uint32_t& index, ParameterValue& value, std::string& error) const;
    void queueChange(std::uint32_t index, const ParameterValue& value);
    void queueEvent(std::uint32_t index);

    // Frames in the clip, when known (the shortest input's; none for pictures only).
    std::optional<std::uint64_t> clipLength() const;

    // Renders the frame at this position of the clip with this host time. False and an error
    // if an input or the plug-in fails.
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
    // Frames the plug-in rendered over the last second.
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
    bool fitInputsToPlugin(std::string& error);
    void readParameters();
    bool makeTextures(std::string& error);

    PreviewOptions options_;
    std::vector<std::unique_ptr<LoopingInput>> inputs_;
    std::uint32_t width_ = 0, height_ = 0;
    double framesPerSecond_ = kDefaultFramesPerSecond;
    PluginSession session_;
    headless::ParameterTable parameters_;
    std::unique_ptr<ParameterHistory> history_;
    std::vector<std::unique_ptr<headless::InputTexture>> textures_;
    std::vector<const headless::InputTexture*> textureList_;
    std::vector<std::uint64_t> uploadedFrame_;
    std::unique_ptr<headless::HostFramebuffer> framebuffer_;
    GpuFrameTimer timer_;
    struct Queued {
        std::uint32_t index = 0;
        ParameterValue value;
    };
    std::vector<Queued> queued_;
    std::vector<std::uint32_t> eventsToRelease_;
    std::map<std::uint32_t, ParameterValue> values_;
    bool hasFrame_ = false;
    std::uint64_t shownPosition_ = 0;
    std::deque<double> renderTimes_;
};

}  // namespace ffglhost::preview
