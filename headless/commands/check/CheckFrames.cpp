#include "headless/commands/check/CheckFrames.h"

#include "headless/commands/check/ProbeFrame.h"
#include "headless/commands/check/SteadyFrameAudit.h"
#include "headless/core/GlObjectCensus.h"
#include "headless/core/GlStateSnapshot.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace ffglhost {
namespace {

const char* const kSection = kContractSection;

struct FrameCase {
    ProbeFrameSize size;
    bool audited;  // runs until its steady frames are audited (SteadyFrameAudit)
};

// A single pixel, an odd size that is a multiple of nothing useful, and that size again with
// its input in a texture padded as hosts pad (to the next multiple of 16). Each runs until its
// objects have not changed for kSettledFrames frames in a row, so that a plug-in with a
// warm-up (which starts again in each instance) is seen on its own path at every size; the
// last runs until its warm-up has settled and its steady frames are audited.
const FrameCase kFrameCases[] = {
    {{1, 1, 0, 0}, false},
    {{333, 77, 0, 0}, false},
    {{333, 77, 336, 80}, true},
};
// The host's time advances by a frame of this rate; while the audit waits for the objects to
// settle, frames also come no faster than this on the wall clock, as in a live host, so that a
// driver linking on its own threads gets the time it would get there.
constexpr double kFramesPerSecond = 30.0;
constexpr int kAllTextureUnits = 1 << 16;

// What the frames found, gathered over every case for one line each.
struct Findings {
    std::vector<std::string> refused;
    std::vector<std::string> failedAnswers;
    std::vector<std::string> glErrors;
    std::vector<std::string> nonFinite;
    std::vector<std::string> unwritten;
    std::vector<std::string> stateChanges;  // each difference once, with where it was first seen
    std::map<std::string, bool> stateChangeSeen;
    bool audited = false;
    bool steadyPassed = false;
    std::string steadyDetail;
    std::size_t frames = 0;

    void noteStateChanges(const std::string& where, const std::vector<std::string>& changes) {
        for (const auto& change : changes) {
            // The text before the first colon names the state and is the key, so the same state
            // changing to another value in a later frame or case is not listed again. Without a
            // colon, find() gives npos and the whole text is the key.
            const std::string what = change.substr(0, change.find(':'));
            if (stateChangeSeen[what]) continue;
            stateChangeSeen[what] = true;
            stateChanges.push_back(change + " (" + where + ")");
        }
    }
};

// Watches the host's GL state across a call that is not a frame (instantiate, de-instantiate).
template <typename Call>
void watchState(Findings& findings, const std::string& where, Call call) {
    // The two snapshots enclose nothing but the call, so any difference between them comes from
    // it. The GL errors are collected afterwards and put down to the same place, which holds only
    // if none were pending before.
    const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(kAllTextureUnits);
    call();
    findings.noteStateChanges(where, headless::differences(before, headless::GlStateSnapshot::capture(kAllTextureUnits)));
    for (const auto& error : takeGlErrors()) findings.glErrors.push_back(where + ": " + error);
}

// One frame at `label`, its findings noted.
void runFrame(ProbeFrame& probe, headless::PluginInstance& instance, const std::string& label, int frame,
              Findings& findings) {
    const std::string where = label + " frame " + std::to_string(frame);
    const ProbeFrameResult result = probe.run(instance, (frame - 1) / kFramesPerSecond);
    ++findings.frames;
    if (result.answer != FF_SUCCESS) findings.failedAnswers.push_back(where);
    for (const auto& glError : result.glErrors) findings.glErrors.push_back(where + ": " + glError);
    if (result.nonFinitePixels)
        findings.nonFinite.push_back(where + ": " + std::to_string(result.nonFinitePixels) + " of " +
                                     std::to_string(result.pixels) + " pixels");
    if (result.unwrittenPixels)
        findings.unwritten.push_back(where + ": " + std::to_string(result.unwrittenPixels) + " of " +
                                     std::to_string(result.pixels) + " pixels");
    findings.noteStateChanges(where, result.stateChanges);
}

void runCase(headless::PluginLibrary& library, const FrameCase& frameCase, std::size_t inputCount, Findings& findings) {
    const std::string label = sizeLabel(frameCase.size);
    ProbeFrame probe(frameCase.size, inputCount);
    std::unique_ptr<headless::PluginInstance> instance;
    std::string error;
    takeGlErrors();
    watchState(findings, "instantiating at " + label, [&] {
        instance = headless::PluginInstance::create(library, frameCase.size.width, frameCase.size.height, error);
    });
    if (!instance) {
        findings.refused.push_back(label);
        probe.release();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const headless::GlObjectCensus instantiated = headless::GlObjectCensus::take();
    if (!frameCase.audited) {
        headless::GlObjectCensus previous = instantiated;
        int unchanged = 0;
        for (int frame = 1; unchanged < kSettledFrames && frame <= kWarmUpBoundFrames; ++frame) {
            runFrame(probe, *instance, label, frame, findings);
            const headless::GlObjectCensus census = headless::GlObjectCensus::take();
            unchanged = sameObjectCounts(previous, census) ? unchanged + 1 : 0;
            previous = census;
        }
    } else {
        SteadyFrameAudit steady(instantiated, 0.0);
        Clock::time_point frameStart = start;
        for (int frame = 1; !steady.done(); ++frame) {
            if (steady.settling())
                std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(1.0 / kFramesPerSecond)));
            frameStart = Clock::now();
            runFrame(probe, *instance, label, frame, findings);
            steady.observe(headless::GlObjectCensus::take(), std::chrono::duration<double>(Clock::now() - start).count());
        }
        findings.audited = true;
        findings.steadyPassed = steady.passed();
        findings.steadyDetail = steady.detail(label);
    }
    watchState(findings, "de-instantiating at " + label, [&] { instance->release(); });
    probe.release();
}

// A line keeps to the first few findings and counts the rest.
constexpr std::size_t kFindingsShown = 3;

// Turns one list of findings into one line. The given verdict and the prefix are used only when
// something was found; an empty list passes with passDetail.
void addLine(CheckReport& report, const std::string& name, const std::vector<std::string>& found, Verdict verdict,
             const std::string& passDetail, const std::string& prefix = "") {
    if (found.empty()) {
        report.add(kSection, name, Verdict::Pass, passDetail);
        return;
    }
    report.add(kSection, name, verdict, prefix + findingsText(found, kFindingsShown));
}

}  // namespace

std::size_t probeInputCount(const headless::PluginLibrary& library) {
    const FFUInt32 type = library.identity().type;
    if (type == FF_SOURCE) return 0;
    std::size_t count = type == FF_MIXER ? 2 : 1;
    // The plug-in's minimum can only raise the count, up to 8: a mixer asking for 3 gets 3, one
    // asking for 1 keeps 2, and one asking for 9 keeps 2. An unanswered query keeps the usual
    // count.
    const FFUInt32 least = library.capability(FF_CAP_MINIMUM_INPUT_FRAMES);
    // A plug-in asking for more inputs than any host gives is left at the usual count.
    if (least != FF_FAIL && least > count && least <= 8) count = least;
    return count;
}

void checkFrames(headless::PluginLibrary& library, CheckReport& report, CheckProgress& progress) {
    const std::size_t inputCount = probeInputCount(library);
    Findings findings;
    takeGlErrors();
    const headless::GlObjectCensus beforeInstances = headless::GlObjectCensus::take();
    std::vector<std::string> sizes;
    for (const FrameCase& frameCase : kFrameCases) {
        progress.step(std::string(kSection) + ": frames at " + sizeLabel(frameCase.size) + ", instance " +
                      std::to_string(sizes.size() + 1) + " of " + std::to_string(std::size(kFrameCases)));
        runCase(library, frameCase, inputCount, findings);
        sizes.push_back(sizeLabel(frameCase.size));
    }
    const std::string leaked = headless::growth(beforeInstances, headless::GlObjectCensus::take());

    const std::string frames = std::to_string(findings.frames) + " frames";
    addLine(report, "instantiate", findings.refused, Verdict::Fail, findingsText(sizes, SIZE_MAX, ", "), "refused at ");
    addLine(report, "frame answers", findings.failedAnswers, Verdict::Fail, frames + " answered FF_SUCCESS",
            "FF_FAIL at ");
    addLine(report, "GL errors", findings.glErrors, Verdict::Fail, "none");
    addLine(report, "finite output", findings.nonFinite, Verdict::Fail, "every pixel of " + frames,
            "NaN or infinity at ");
    addLine(report, "pixels written", findings.unwritten, Verdict::Warn, "every pixel of " + frames,
            "left as the host cleared them at ");
    addLine(report, "host GL state kept", findings.stateChanges, Verdict::Fail,
            "after every instantiation, frame and de-instantiation", "changed: ");
    report.add(kSection, "GL objects after de-instantiation", leaked.empty() ? Verdict::Pass : Verdict::Fail,
               leaked.empty() ? "as many as before instantiation" : "left behind: " + leaked);
    // Not audited when the instance was refused, which its own line fails.
    report.add(kSection, "GL objects in steady frames", findings.steadyPassed ? Verdict::Pass : Verdict::Fail,
               findings.audited ? findings.steadyDetail : "not audited: no instance at " + sizes.back());
}

}  // namespace ffglhost
