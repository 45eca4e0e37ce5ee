#include "headless/commands/check/CheckChild.h"

#include "headless/commands/check/HostileCalls.h"
#include "headless/core/FfglCallArguments.h"
#include "headless/core/PluginLibrary.h"
#include "headless/os/SystemFiles.h"

#include <iostream>

namespace ffglhost {
namespace {

// Line breaks in a detail would split the line the parent reads.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void announcePluginCall(const headless::PluginLibrary&, FFUInt32 functionCode, FFMixed input,
                        headless::PluginCallStage stage) {
    if (stage == headless::PluginCallStage::Returned) {
        std::cout << '\n' << kCheckReturnedLine << std::endl;
        return;
    }
    std::cout << '\n' << kCheckFunctionLine << functionCode << ' '
              << oneLine(headless::describeCallArguments(functionCode, input)) << std::endl;
}

int childError(const std::string& message) {
    // A leading line break keeps the marker at the start of a line whatever the plug-in printed.
    std::cout << '\n' << kCheckErrorLine << oneLine(message) << std::endl;
    return 1;
}

}  // namespace

int runCheckChild(const CheckChildOptions& options) {
    // A crash is what the parent is waiting to see: no dialog may hold the child.
    endAtOnceOnFaults();
    std::string error;
    auto context = headless::GlContext::create(options.backend, error);
    if (!context) return childError(error);
    if (!context->makeCurrent()) return childError(context->lastError());
    auto library = headless::PluginLibrary::open(options.pluginPath, error);
    if (!library) return childError(error);

    headless::setPluginCallObserver(&announcePluginCall);
    HostileCallSubject subject(*library);
    for (const std::string& id : options.calls) {
        std::cout << '\n' << kCheckCallLine << id << std::endl;
        const HostileOutcome outcome = makeHostileCall(id, subject);
        std::cout << '\n' << kCheckResultLine << verdictName(outcome.verdict) << ' ' << oneLine(outcome.detail)
                  << std::endl;
    }
    subject.release();
    headless::setPluginCallObserver(nullptr);
    return 0;
}

}  // namespace ffglhost
