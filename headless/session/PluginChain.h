// Plug-ins run one after another in one GL context, as a host stacks effects: the first takes
// the chain's inputs, each later one the previous one's output, and a later mixer also the
// chain's next input. Between two plug-ins a frame stays on the GPU, in a target of the
// output's size made once with the chain. A chain of one is a plug-in on its own.
#pragma once

#include "headless/core/HostClock.h"
#include "headless/core/ParameterAssignment.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/session/PluginFrame.h"
#include "headless/session/PluginSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ffglhost {

class PluginChain {
public:
    PluginChain() = default;
    // Lets go of what release() has not, with the chain's context current.
    ~PluginChain();
    PluginChain(const PluginChain&) = delete;
    PluginChain& operator=(const PluginChain&) = delete;

    // Loads each plug-in in order. False and the error of the first that does not load, or
    // of a source after the first (a source takes no input, so it can only start a chain).
    bool open(const std::vector<std::string>& paths, bool quiet, std::string& error);

    std::size_t size() const { return links_.size(); }
    PluginSession& link(std::size_t i) { return links_[i]; }
    const PluginSession& link(std::size_t i) const { return links_[i]; }
    const headless::PluginIdentity& identity(std::size_t i) const { return links_[i].library->identity(); }
    // The context every plug-in runs in, once started.
    headless::GlContext& context() const { return *links_.front().context; }
    bool started() const { return !links_.empty() && links_.back().instance != nullptr; }

    // Inputs the chain takes: the first plug-in's, then one more for each later mixer.
    std::size_t inputsNeeded() const;

    // Instantiates every plug-in at width x height in a new context of the backend (or in the
    // caller's, which the chain then owns) and makes the targets between them. False and the
    // error (with what the plug-in printed) for the first that cannot be started.
    bool start(headless::GlBackend backend, std::uint32_t width, std::uint32_t height, bool quiet, std::string& error);
    bool start(std::unique_ptr<headless::GlContext> context, std::uint32_t width, std::uint32_t height, bool quiet,
               std::string& error);

    // One frame through every plug-in, the last drawing into output. assignments: one list per
    // plug-in, or null for none. False and the error of the first plug-in that fails.
    bool renderFrame(std::uint64_t index, const headless::HostTime& time,
                     const std::vector<std::vector<headless::ParameterAssignment>>* assignments,
                     const std::vector<const headless::InputTexture*>& inputs, headless::HostFramebuffer& output,
                     const PluginFrameReport& report, std::string& error);

    // Makes the context current and lets go of every instance and target, last plug-in first.
    void release();

private:
    bool startLinks(std::uint32_t width, std::uint32_t height, bool quiet, const std::string& hint,
                    std::string& error);

    std::vector<PluginSession> links_;  // the first owns the context
    std::vector<std::unique_ptr<headless::HostFramebuffer>> targets_;  // after each plug-in but the last
    std::vector<FFGLTextureStruct> records_;
};

}  // namespace ffglhost
