/*
 * Loads plug-ins, starts them in one shared GL context and passes each frame down through them.
 * The order is open, start, renderFrame for each frame, then release; open must have loaded at
 * least one plug-in before start, which stores the context in the first link. Target i is what
 * plug-in i draws into and plug-in i + 1 reads, so a chain of N has N - 1 targets. Teardown runs
 * in reverse while the context is current.
 */
#include "headless/session/PluginChain.h"

#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/session/InputOptions.h"

#include <exception>

namespace ffglhost {

// The members' own destructors would not make the context current first. After an earlier
// release() this finds no targets or instances left to let go of.
PluginChain::~PluginChain() {
    release();
}

bool PluginChain::open(const std::vector<std::string>& paths, bool quiet, std::string& error) {
    for (const auto& path : paths) {
        PluginSession link;
        if (!openPluginLibrary(path, link, quiet, error)) return false;
        // The type is known only once the library is open. The link is not in links_ yet, hence
        // the + 1 for its position; plug-ins loaded before a failure stay in the chain.
        if (!links_.empty() && link.library->identity().type == FF_SOURCE) {
            error = "plug-in " + link.library->identity().name + " (" + std::to_string(links_.size() + 1) +
                    " in the chain) is a source: it takes no input, so it can only start a chain";
            return false;
        }
        links_.push_back(std::move(link));
    }
    return true;
}

// A mixer, an effect and another mixer need 2 + 0 + 1 = 3 inputs; a source followed by a mixer
// needs 0 + 1 = 1.
std::size_t PluginChain::inputsNeeded() const {
    std::size_t needed = 0;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const FFUInt32 type = identity(i).type;
        needed += i == 0 ? ffglhost::inputsNeeded(type) : type == FF_MIXER ? 1 : 0;
    }
    return needed;
}

bool PluginChain::start(headless::GlBackend backend, std::uint32_t width, std::uint32_t height, bool quiet,
                        std::string& error) {
    std::unique_ptr<headless::GlContext> context = headless::GlContext::create(backend, error);
    if (!context) return false;
    links_.front().context = std::move(context);
    return startLinks(width, height, quiet, otherBackendHint(backend), error);
}

// A context made by the caller is the only one there is: no other backend to suggest.
bool PluginChain::start(std::unique_ptr<headless::GlContext> context, std::uint32_t width, std::uint32_t height,
                        bool quiet, std::string& error) {
    links_.front().context = std::move(context);
    return startLinks(width, height, quiet, "", error);
}

bool PluginChain::startLinks(std::uint32_t width, std::uint32_t height, bool quiet, const std::string& hint,
                             std::string& error) {
    // The context has to be current before the plug-ins are instantiated and the targets made. On
    // a failure part of the way, what was already started stays in place until release().
    headless::GlContext& glContext = context();
    if (!glContext.makeCurrent()) {
        error = glContext.lastError();
        return false;
    }
    for (auto& link : links_)
        if (!instantiateInCurrentContext(link, width, height, quiet, hint, error)) return false;
    // HostFramebuffer reports failure by throwing; here it becomes an error text like the others.
    // A chain of one makes no targets.
    try {
        for (std::size_t i = 0; i + 1 < links_.size(); ++i)
            targets_.push_back(std::make_unique<headless::HostFramebuffer>(width, height));
    } catch (const std::exception& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

bool PluginChain::renderFrame(std::uint64_t index, const headless::HostTime& time,
                              const std::vector<std::vector<headless::ParameterAssignment>>* assignments,
                              const std::vector<const headless::InputTexture*>& inputs,
                              headless::HostFramebuffer& output, const PluginFrameReport& report, std::string& error) {
    const headless::GlFunctions& gl = context().gl();
    // Runs on across the whole chain: for an effect and two mixers with inputs A, B and C, the
    // effect gets A, the first mixer the effect's output and B, the second mixer the first one's
    // output and C.
    std::size_t nextInput = 0;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        // The first takes the chain's inputs; a later one the previous output, and a mixer the next input too.
        records_.clear();
        if (i > 0) records_.push_back(targets_[i - 1]->asInput());
        const std::size_t taken = i == 0 ? ffglhost::inputsNeeded(identity(0).type) : identity(i).type == FF_MIXER;
        // With fewer inputs than the chain needs, a plug-in gets fewer records instead of reading
        // past the end.
        for (std::size_t k = 0; k < taken && nextInput < inputs.size(); ++k) records_.push_back(inputs[nextInput++]->record());
        PluginFrame frame;
        frame.index = index;
        frame.time = time;
        frame.assignments = assignments ? &(*assignments)[i] : nullptr;
        // records_ is refilled for the next plug-in, so this pointer is good only for the call
        // below.
        frame.inputs = &records_;
        frame.output = i + 1 < links_.size() ? targets_[i].get() : &output;
        frame.first = i == 0;
        frame.last = i + 1 == links_.size();
        if (!renderPluginFrame(links_[i], gl, frame, report, error)) return false;
    }
    return true;
}

void PluginChain::release() {
    // start sets the context before it instantiates anything, so without one there are no
    // instances or targets.
    if (links_.empty() || !links_.front().context) return;
    if (!links_.front().context->makeCurrent()) return;
    // Targets are released explicitly, then destroyed, both while the context is current.
    for (auto target = targets_.rbegin(); target != targets_.rend(); ++target) (*target)->release();
    targets_.clear();
    // The links and the context stay, so size() and identity() still work afterwards, while
    // started() turns false.
    for (auto link = links_.rbegin(); link != links_.rend(); ++link) {
        if (link->instance) link->instance->release();
        link->instance.reset();
    }
}

}  // namespace ffglhost
