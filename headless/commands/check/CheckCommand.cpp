/*
 * Runs the check in two phases that add lines to one report. The first loads the plug-in and
 * checks it in this process with its output captured; the second, once capture has stopped, makes
 * the hostile calls in child processes. A failure to load the plug-in or to get a current GL
 * context ends the run before the second phase, with a message on standard error and no report.
 * Otherwise the report goes to standard output last, and its lines decide the exit status.
 */
#include "headless/commands/check/CheckCommand.h"

#include "headless/commands/check/CheckDescription.h"
#include "headless/commands/check/CheckFrames.h"
#include "headless/commands/check/CheckParameterCalls.h"
#include "headless/commands/check/CheckProgress.h"
#include "headless/commands/check/CheckReport.h"
#include "headless/commands/check/HostileCallRunner.h"
#include "headless/core/ParameterTable.h"
#include "headless/os/CapturedOutput.h"
#include "headless/os/SystemFiles.h"
#include "headless/session/ExitStatus.h"
#include "headless/session/PluginSession.h"

#include <iostream>

namespace ffglhost {
namespace {

// The instance that answers the display names.
constexpr std::uint32_t kDisplayNameSize = 64;

CheckedPlugin describe(const headless::PluginLibrary& library, const CheckOptions& options) {
    const headless::PluginIdentity& identity = library.identity();
    // Filled by position in CheckedPlugin's field order; all six fields are strings, so a swap
    // would still compile. API major 2 and minor 1 give "2.1".
    return {options.pluginPath,
            identity.name,
            identity.id,
            headless::pluginTypeName(identity.type),
            std::to_string(identity.apiMajor) + "." + std::to_string(identity.apiMinor),
            headless::glBackendName(options.backend)};
}

// Everything made in this process, with what the plug-in prints meanwhile kept off standard
// output (which may be carrying JSON). False and an error when the plug-in cannot be checked.
bool checkInProcess(const CheckOptions& options, PluginSession& session, CheckReport& report,
                    CheckProgress& progress, std::string& error) {
    progress.step("loading " + options.pluginPath);
    if (!openPluginLibrary(options.pluginPath, session, true, error)) return false;
    session.context = headless::GlContext::create(options.backend, error);
    if (!session.context) return false;
    if (!session.context->makeCurrent()) {
        error = session.context->lastError();
        return false;
    }
    headless::ParameterTable parameters(session.library->describeParameters());
    std::string refused;
    // A refusal does not end the check: the reason is dropped, the table goes on without display
    // names, and checkFrames reports refusals at its own sizes.
    if (auto instance = headless::PluginInstance::create(*session.library, kDisplayNameSize, kDisplayNameSize, refused)) {
        parameters.fillDisplayNames(*instance);
        // checkFrames needs a context in which the plug-in has no instance, so this one must be
        // released first.
        instance->release();
    }
    progress.step(std::string(kContractSection) + ": description and parameters");
    checkDescription(*session.library, parameters, report);
    checkFrames(*session.library, report, progress);
    checkParameterCalls(*session.library, parameters, report, progress);
    return true;
}

}  // namespace

int runCheck(const CheckOptions& options) {
    PluginSession session;
    CheckReport report;
    std::string error;
    // Decided before standard error is captured, which would make it a file.
    CheckProgress progress(options.quiet, standardErrorIsTerminal());
    CapturedOutput captured;
    progress.setWriter([&captured](const std::string& text) { captured.writeError(text); });
    const bool checked = checkInProcess(options, session, report, progress, error);
    progress.finish();
    // The writer holds a reference to captured, which is destroyed before progress, and the
    // hostile calls still report steps after capture stops.
    progress.setWriter(nullptr);
    const std::string pluginText = captured.stop();
    if (!pluginText.empty()) std::cerr << pluginText << '\n';
    if (!checked) {
        std::cerr << "ffglhost: " << error << '\n';
        return exitStatusOf(RunError::Plugin);
    }
    runHostileCalls(options.pluginPath, options.backend, report, progress);
    progress.finish();

    const CheckedPlugin plugin = describe(*session.library, options);
    if (options.json) {
        report.printJson(std::cout, plugin);
    } else {
        report.printText(std::cout, plugin);
    }
    return report.exitCode();
}

}  // namespace ffglhost
