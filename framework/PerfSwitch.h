// The process-wide switch of the performance log: is it on, and which folder receives
// "perf.log". It is on while "FX_PERF" is set (to any value, even empty) or a "perf_on" file or
// folder exists in one of the plug-in's documents folders; the folder holding the marker wins,
// else the first candidate. Every instance asks the same cache, which rescans at most every
// three seconds, so the environment and the marker lookups cost next to nothing per frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vyrfx {

// How long a scan of the switch stays valid, in seconds.
constexpr double kPerfSwitchRescanSeconds = 3.0;
// A next scan further ahead than this, in seconds, means the clock went back: rescan at once.
constexpr double kPerfSwitchClockBackSeconds = 10.0;

// Where the switch is looked up.
struct PerfSwitchSources {
    std::function<bool()> perfVariableSet;                     // "FX_PERF" is set
    std::function<std::vector<std::string>()> candidateFolders;  // in order, each ending with a separator
    std::function<bool(const std::string& path)> nameExists;

    // The process's environment and file system.
    static const PerfSwitchSources& System();
};

class PerfSwitchCache {
public:
    explicit PerfSwitchCache(const PerfSwitchSources& sources) : sources(&sources) {}

    // Scans again when the last scan is kPerfSwitchRescanSeconds old, or when the clock
    // (monotonic seconds) went back.
    void RefreshIfDue(double now);

    bool Enabled() const { return enabled; }
    // The folder that receives "perf.log"; empty when there is no candidate (the log then goes
    // to the current directory) or the switch is off.
    const std::string& FoundFolder() const { return foundFolder; }

    // The one cache of this process, on the system's sources. Touched only from the host's
    // render thread, so it has no lock.
    static PerfSwitchCache& Process();

private:
    void Scan(double now);

    const PerfSwitchSources* sources;
    bool enabled = false;
    std::string foundFolder;
    double nextScan = 0.0;
};

}  // namespace vyrfx
