#include "framework/PerfSwitch.h"

#include <cstdlib>

#include "platform/DocumentsFolder.h"

namespace vyrfx {
namespace {

// The name whose presence in a candidate folder switches the log on.
const char* const kMarkerName = "perf_on";

}  // namespace

const PerfSwitchSources& PerfSwitchSources::System() {
    static const PerfSwitchSources sources{
        [] { return std::getenv("FX_PERF") != nullptr; },
        [] { return platform::vyrFxFolders(); },
        [](const std::string& path) { return platform::nameExists(path); },
    };
    return sources;
}

void PerfSwitchCache::RefreshIfDue(double now) {
    if (now >= nextScan || nextScan > now + kPerfSwitchClockBackSeconds) Scan(now);
}

void PerfSwitchCache::Scan(double now) {
    nextScan = now + kPerfSwitchRescanSeconds;
    enabled = sources->perfVariableSet();
    foundFolder.clear();
    const std::vector<std::string> candidates = sources->candidateFolders();
    for (const std::string& folder : candidates) {
        if (sources->nameExists(folder + kMarkerName)) {
            enabled = true;
            foundFolder = folder;
            break;
        }
    }
    // Only "FX_PERF" is set: the log goes to the first candidate.
    if (enabled && foundFolder.empty() && !candidates.empty()) foundFolder = candidates.front();
}

PerfSwitchCache& PerfSwitchCache::Process() {
    static PerfSwitchCache cache(PerfSwitchSources::System());
    return cache;
}

}  // namespace vyrfx
