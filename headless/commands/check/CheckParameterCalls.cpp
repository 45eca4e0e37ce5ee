/*
 * Takes one instance at 96x64 through three checks in turn: parameter round trips, events, then
 * resizes. Each check collects its problems as strings and turns them into a single report line in
 * the host contract section, a pass when the list is empty. The checks share the living instance,
 * so the round trips put the defaults back before the later checks draw frames. The resizes come
 * last because they change the size that the events' frame was made for. If the instance cannot be
 * made, the same three lines are still reported, as failures.
 */
#include "headless/commands/check/CheckParameterCalls.h"

#include "headless/commands/check/CheckFrames.h"
#include "headless/commands/check/ProbeFrame.h"
#include "headless/core/MixedValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ffglhost {
namespace {

constexpr ProbeFrameSize kInstanceSize = {96, 64, 0, 0};
// Differs from the first size in both dimensions and is odd in both, so storage still laid out for
// 96x64 does not happen to fit.
constexpr ProbeFrameSize kResizedSize = {333, 77, 0, 0};
// Limits the detail of one report line: with five mismatches, three are spelled out and the other
// two are counted.
constexpr std::size_t kFindingsShown = 3;
const char* const kRoundTripText = "ffglhost check";

std::string parameterLabel(const headless::ParameterDescription& parameter) {
    return "parameter " + std::to_string(parameter.index) + " \"" + parameter.name + "\"";
}

// The values a host sends a number parameter: its ends and its default, each option's value,
// whole numbers for an integer.
std::vector<float> valuesToSend(const headless::ParameterDescription& parameter) {
    // An option is sent the values of its own elements, not its range or default. One without
    // elements yields an empty list, so it adds nothing to the count of values set.
    if (parameter.type == FF_TYPE_OPTION) {
        std::vector<float> values;
        for (const auto& option : parameter.options) values.push_back(option.value);
        return values;
    }
    if (parameter.type == FF_TYPE_BOOLEAN) return {1.0f, 0.0f};
    // A parameter that declares no range is taken to run from 0 to 1.
    const float low = parameter.hasRange ? parameter.min : 0.0f;
    const float high = parameter.hasRange ? parameter.max : 1.0f;
    // The default is rounded too, since a plug-in that stores whole numbers could not give back a
    // fraction: a default of 2.5 is sent as 3.
    if (parameter.type == FF_TYPE_INTEGER) return {std::round(low), std::round(high), std::round(parameter.defaultValue)};
    return {low, high, parameter.defaultValue};
}

// A value read back may differ by float rounding in the plug-in's own arithmetic.
bool sameValue(const headless::ParameterDescription& parameter, float sent, float read) {
    // The tolerance grows with the range but does not shrink below that of a span of 1: a range of
    // 0 to 1000 allows a difference of 0.1, while 0 to 0.01 still allows 0.0001. A NaN read back
    // fails the comparison and so counts as a mismatch.
    const float span = parameter.hasRange ? std::fabs(parameter.max - parameter.min) : 1.0f;
    return std::fabs(sent - read) <= 1e-4f * std::max(1.0f, span);
}

void roundTrips(headless::PluginInstance& instance, const headless::ParameterTable& parameters, CheckReport& report) {
    std::vector<std::string> mismatches;
    int made = 0;
    for (const auto& parameter : parameters.parameters()) {
        // Event parameters are left to events(), which gives them a frame per press and release.
        if (parameter.type == FF_TYPE_EVENT || parameter.type == FF_TYPE_BUFFER) continue;
        if (headless::takesText(parameter.type)) {
            instance.setTextParameter(parameter.index, kRoundTripText);
            const std::string read = instance.textParameter(parameter.index);
            ++made;
            if (read != kRoundTripText)
                mismatches.push_back(parameterLabel(parameter) + ": set \"" + kRoundTripText + "\", read \"" + read + "\"");
            // The default text goes back even after a mismatch, so the frames drawn later do not
            // run with the probe text.
            instance.setTextParameter(parameter.index, parameter.defaultText);
            continue;
        }
        for (const float sent : valuesToSend(parameter)) {
            instance.setParameter(parameter.index, sent);
            const float read = instance.parameter(parameter.index);
            ++made;
            if (!sameValue(parameter, sent, read)) {
                mismatches.push_back(parameterLabel(parameter) + ": set " + detailNumber(sent) + ", read " + detailNumber(read));
                // One mismatch per parameter is enough, so its other values are not sent. This
                // leaves just the inner loop, and the default below is still restored.
                break;
            }
        }
        instance.setParameter(parameter.index, parameter.defaultValue);
    }
    const char* name = "parameter round trips (functions 8, 9)";
    if (mismatches.empty())
        report.add(kContractSection, name, Verdict::Pass, std::to_string(made) + " values set and read back");
    else
        report.add(kContractSection, name, Verdict::Fail, findingsText(mismatches, kFindingsShown));
}

// Function 46 with no room asks how many events are pending; then they are fetched.
std::vector<std::string> pendingEventProblems(headless::PluginInstance& instance, FFUInt32 parameterCount,
                                              int& pending) {
    // A count of zero and a null address tell the plug-in there is no room yet. It answers by
    // writing its number of pending events into numEvents.
    GetParamEventsStruct request{0, nullptr};
    const FFMixed counted = instance.library().call(FF_GET_PARAMETER_EVENTS, headless::mixedFromPointer(&request), instance.id());
    pending = 0;
    // A plug-in that does not answer the count with success is taken to have no events, which is
    // not a problem.
    if (headless::uintOf(counted) != FF_SUCCESS || request.numEvents == 0) return {};
    // Bounds the allocation below: a claim of 5000 events is reported as a problem instead of
    // being given room.
    if (request.numEvents > 4096) return {"claims " + std::to_string(request.numEvents) + " pending events"};
    std::vector<ParamEventStruct> events(request.numEvents);
    request.events = events.data();
    if (headless::uintOf(instance.library().call(FF_GET_PARAMETER_EVENTS, headless::mixedFromPointer(&request),
                                                 instance.id())) != FF_SUCCESS)
        return {"counted pending events, then failed to give them"};
    std::vector<std::string> problems;
    // The second call may change numEvents. If 3 were counted and the plug-in now says 5, just the
    // 3 there is room for are read; if it says 2, just those 2.
    pending = int(std::min<std::size_t>(request.numEvents, events.size()));
    for (int i = 0; i < pending; ++i)
        if (events[std::size_t(i)].ParameterNumber >= parameterCount)
            problems.push_back("an event for parameter " + std::to_string(events[std::size_t(i)].ParameterNumber) +
                               ", past the last");
    return problems;
}

// What the frames' own lines do not already cover (their pixels are for "finite output").
void frameProblems(const ProbeFrameResult& result, const std::string& where, std::vector<std::string>& problems) {
    if (result.answer != FF_SUCCESS) problems.push_back(where + ": the frame answered FF_FAIL");
    for (const auto& error : result.glErrors) problems.push_back(where + ": " + error);
}

// Presses and lets go of the event parameters one after another, with a frame after each change so
// that the plug-in gets to act on it. One ProbeFrame serves them all, which holds because the
// instance keeps its size here.
void events(headless::PluginInstance& instance, const headless::ParameterTable& parameters, ProbeFrame& frame,
            CheckReport& report) {
    std::vector<std::string> problems;
    int pressed = 0;
    double seconds = 0.0;
    for (const auto& parameter : parameters.parameters()) {
        if (parameter.type != FF_TYPE_EVENT) continue;
        for (const float value : {1.0f, 0.0f}) {
            instance.setParameter(parameter.index, value);
            // Time moves on before the frame runs and is not reset between parameters: the first
            // press is drawn at 1/30 s, its release at 2/30 s and the next parameter's press at
            // 3/30 s.
            frameProblems(frame.run(instance, seconds += 1.0 / 30.0),
                          parameterLabel(parameter) + (value ? " pressed" : " let go"), problems);
        }
        ++pressed;
    }
    int pending = 0;
    // Asked once after the last frame, so events the plug-in queued during the presses can be
    // among those counted. The call also sets pending, which the summary below needs.
    for (const auto& problem : pendingEventProblems(instance, FFUInt32(parameters.size()), pending))
        problems.push_back("function 46 " + problem);
    const std::string what = std::to_string(pressed) + " event parameter(s) pressed and let go; " +
                             std::to_string(pending) + " parameter event(s) reported";
    report.add(kContractSection, "events (function 46)", problems.empty() ? Verdict::Pass : Verdict::Fail,
               problems.empty() ? what : findingsText(problems, kFindingsShown));
}

// Resizes to 333x77 and then back, so the instance ends at the size it was created with.
void resizes(headless::PluginInstance& instance, std::size_t inputCount, CheckReport& report) {
    std::vector<std::string> problems;
    for (const ProbeFrameSize& size : {kResizedSize, kInstanceSize}) {
        const std::string label = sizeLabel(size);
        // A refusal is noted but does not end the step: the frame still runs and can add problems
        // of its own.
        if (!instance.resize(size.width, size.height)) problems.push_back("resize to " + label + " refused");
        // Each size needs a ProbeFrame of its own, released before the next one is made.
        ProbeFrame frame(size, inputCount);
        frameProblems(frame.run(instance, 0.0), "after resizing to " + label, problems);
        frame.release();
    }
    report.add(kContractSection, "resize (function 23)", problems.empty() ? Verdict::Pass : Verdict::Fail,
               problems.empty() ? sizeLabel(kInstanceSize) + " to " + sizeLabel(kResizedSize) + " and back, a frame at each"
                                : findingsText(problems, kFindingsShown));
}

}  // namespace

void checkParameterCalls(headless::PluginLibrary& library, const headless::ParameterTable& parameters,
                         CheckReport& report, CheckProgress& progress) {
    progress.step(std::string(kContractSection) + ": parameters, events and resizes, one instance at " +
                  sizeLabel(kInstanceSize));
    // Discards GL errors left by earlier work, so they are not blamed on this instance.
    takeGlErrors();
    std::string error;
    auto instance = headless::PluginInstance::create(library, kInstanceSize.width, kInstanceSize.height, error);
    if (!instance) {
        // The names must match those the three checks use, so that a line keeps its name whether
        // or not an instance could be made.
        for (const char* name : {"parameter round trips (functions 8, 9)", "events (function 46)", "resize (function 23)"})
            report.add(kContractSection, name, Verdict::Fail, "no instance at " + sizeLabel(kInstanceSize) + ": " + error);
        return;
    }
    const std::size_t inputCount = probeInputCount(library);
    roundTrips(*instance, parameters, report);
    ProbeFrame frame(kInstanceSize, inputCount);
    events(*instance, parameters, frame, report);
    // Released by hand before the resizes, which make their own frames.
    frame.release();
    resizes(*instance, inputCount, report);
    instance->release();
}

}  // namespace ffglhost
