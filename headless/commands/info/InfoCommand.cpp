/*
 * Prints what a plug-in says about itself to stdout: identity, input counts, log callback and a
 * table of its parameters. What the library answers without an instance comes first; a GL context
 * and a small instance are then made just to fill in the display names, and failing to get either
 * costs a note on stderr and not the table. The table is built as text so that the same function
 * serves twice, once for the version held ready in case the plug-in crashes and once for the final
 * print.
 */
#include "headless/commands/info/InfoCommand.h"

#include "headless/core/ParameterTable.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/core/ShortestNumber.h"
#include "headless/session/CrashReport.h"
#include "headless/session/ExitStatus.h"
#include "headless/session/PluginSession.h"
#include "headless/session/TextTable.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace ffglhost {
namespace {

// Instances used only to ask for display names get a small viewport.
constexpr std::uint32_t kProbeSize = 64;

std::string number(float value) {
    return headless::shortestNumber(value);
}

// An option shows the label of the entry whose value equals the default exactly; if no entry
// matches, the bare number is shown, as for other numeric types.
std::string defaultColumn(const headless::ParameterDescription& parameter) {
    if (headless::takesText(parameter.type)) return "\"" + parameter.defaultText + "\"";
    if (parameter.type == FF_TYPE_OPTION) {
        for (std::size_t i = 0; i < parameter.options.size(); ++i)
            if (parameter.options[i].value == parameter.defaultValue) return parameter.options[i].label;
    }
    return number(parameter.defaultValue);
}

std::string rangeColumn(const headless::ParameterDescription& parameter) {
    if (!parameter.hasRange || headless::takesText(parameter.type)) return "-";
    return number(parameter.min) + " .. " + number(parameter.max);
}

std::string notesColumn(const headless::ParameterDescription& parameter) {
    std::string notes;
    // Puts "; " before each note but the first, as in "group: Light; hidden".
    auto add = [&](const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; };
    if (parameter.type == FF_TYPE_OPTION) add("options: " + headless::listOptionLabels(parameter));
    if (!parameter.group.empty()) add("group: " + parameter.group);
    if (!parameter.visible) add("hidden");
    if (parameter.usage == FF_USAGE_FFT) add("FFT input");
    return notes;
}

std::string parameterSection(const headless::ParameterTable& parameters) {
    std::ostringstream text;
    text << "\nParameters (" << parameters.size() << ")\n";
    TextTable table({"#", "Name", "Display name", "Type", "Default", "Range", "Notes"});
    for (const auto& parameter : parameters.parameters()) {
        table.addRow({std::to_string(parameter.index), parameter.name,
                      parameter.displayName.empty() ? "-" : parameter.displayName,
                      headless::parameterTypeName(parameter.type), defaultColumn(parameter), rangeColumn(parameter),
                      notesColumn(parameter)});
    }
    table.print(text);
    return text.str();
}

// Display names need an instance, and an instance needs a GL context. Without one the
// table is still printed, with the display names left out.
void fillDisplayNames(headless::PluginLibrary& library, headless::ParameterTable& table, headless::GlBackend backend) {
    // Needs the library open, and leaves the table as it was on each early return.
    std::string error;
    auto context = headless::GlContext::create(backend, error);
    if (!context || !context->makeCurrent()) {
        // A context that could not be created left its reason in error; one that exists but would
        // not become current holds the reason itself.
        std::cerr << "ffglhost: display names not shown: "
                  << (context ? context->lastError() : error) << '\n';
        return;
    }
    auto instance = headless::PluginInstance::create(library, kProbeSize, kProbeSize, error);
    if (!instance) {
        std::cerr << "ffglhost: display names not shown: " << error << '\n';
        return;
    }
    table.fillDisplayNames(*instance);
    // Released while the context made above is still current and alive; both go out of scope right
    // after.
    instance->release();
}

}  // namespace

// Returns 0 even when the display names could not be had; a library that does not open is the one
// failure that changes the exit status here.
int runInfo(const InfoOptions& options) {
    std::string error;
    auto library = headless::PluginLibrary::open(options.pluginPath, error);
    if (!library) {
        std::cerr << "ffglhost: " << error << '\n';
        return exitStatusOf(RunError::Plugin);
    }
    followEnvironment(*library);
    const auto& identity = library->identity();
    std::cout << "Plug-in      " << identity.name << '\n'
              << "ID           " << identity.id << '\n'
              << "Type         " << headless::pluginTypeName(identity.type) << '\n'
              << "FFGL API     " << identity.apiMajor << '.' << identity.apiMinor << '\n';
    if (auto extended = library->extendedInfo()) {
        std::cout << "Version      " << extended->versionMajor << '.' << extended->versionMinor << '\n';
        if (!extended->description.empty()) std::cout << "Description  " << extended->description << '\n';
        if (!extended->about.empty()) std::cout << "About        " << extended->about << '\n';
    }
    // A source takes no input frames, so the line is left out for it. For the other types a count
    // the plug-in does not answer is shown as "?".
    if (identity.type != FF_SOURCE) {
        auto count = [&](FFUInt32 capability) {
            const FFUInt32 answer = library->capability(capability);
            return answer == FF_FAIL ? std::string("?") : std::to_string(answer);
        };
        std::cout << "Inputs       " << count(FF_CAP_MINIMUM_INPUT_FRAMES) << " to "
                  << count(FF_CAP_MAXIMUM_INPUT_FRAMES) << '\n';
    }
    std::cout << "Log callback " << (library->hasLogCallback() ? "yes" : "no") << '\n';

    headless::ParameterTable parameters(library->describeParameters());
    // The instance comes last: should the plug-in crash making it, what it answered without
    // one is printed all the same (the table without display names), then the crash line.
    std::cout.flush();
    // This copy is made before the display names are filled in, so that column holds "-" wherever
    // a name is still empty.
    setOutputOnCrash(parameterSection(parameters));
    fillDisplayNames(*library, parameters, options.backend);
    // Cleared once the instance is gone, so that a later crash does not print the table a second
    // time.
    setOutputOnCrash({});

    std::cout << parameterSection(parameters);
    return 0;
}

}  // namespace ffglhost
