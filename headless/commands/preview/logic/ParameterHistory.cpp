/*
 * Keeps a list of changes for each parameter and writes it out as NAME=VALUE settings. record adds
 * to a list, and settings reads the lists up to a last frame, passing each value through
 * formatSettingValue. Each list starts at frame 0 and its frames strictly rise; settings relies on
 * both.
 */
#include "headless/commands/preview/logic/ParameterHistory.h"

#include "headless/core/ShortestNumber.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ffglhost::preview {
namespace {

// A label `--set` finds again as this element: `--set` takes the first exact match, then the
// first match whatever the case, so a label is found again unless an earlier one is the
// same, or it holds the characters that separate keyframes, or spaces that would be trimmed.
bool labelReadsBack(const std::vector<headless::ParameterOption>& options, std::size_t element) {
    const std::string& label = options[element].label;
    if (label.empty() || label.find_first_of(":,") != std::string::npos) return false;
    // The casts are needed because isspace is undefined for negative values, which bytes of
    // non-ASCII text can be where char is signed.
    if (std::isspace(static_cast<unsigned char>(label.front())) || std::isspace(static_cast<unsigned char>(label.back())))
        return false;
    for (std::size_t i = 0; i < element; ++i)
        if (options[i].label == label) return false;
    return true;
}

}  // namespace

// Fills only the field that the type uses and leaves the other empty or 0, so that comparing whole
// values works.
ParameterValue defaultValueOf(const headless::ParameterDescription& parameter) {
    ParameterValue value;
    if (headless::takesText(parameter.type))
        value.text = parameter.defaultText;
    else
        value.number = parameter.defaultValue;
    return value;
}

std::string formatSettingValue(const headless::ParameterDescription& parameter, const ParameterValue& value) {
    switch (parameter.type) {
        case FF_TYPE_TEXT:
        case FF_TYPE_FILE: return value.text;
        case FF_TYPE_BOOLEAN:
        // Exactly 0.5 counts as off.
        case FF_TYPE_EVENT: return value.number > 0.5f ? "on" : "off";
        case FF_TYPE_OPTION:
            // Looks for the element by exact value. When its label would not read back, the
            // element's position is written, not its value: the third option gives "2".
            for (std::size_t i = 0; i < parameter.options.size(); ++i)
                if (parameter.options[i].value == value.number)
                    return labelReadsBack(parameter.options, i) ? parameter.options[i].label : std::to_string(i);
            // The value belongs to no element, so the number itself is written.
            return headless::shortestNumber(value.number);
        case FF_TYPE_INTEGER: return std::to_string(std::lround(value.number));
        default: return headless::shortestNumber(value.number);
    }
}

ParameterHistory::ParameterHistory(std::vector<headless::ParameterDescription> parameters)
    : parameters_(std::move(parameters)) {}

const headless::ParameterDescription* ParameterHistory::find(std::uint32_t parameterIndex) const {
    for (const auto& parameter : parameters_)
        if (parameter.index == parameterIndex) return &parameter;
    return nullptr;
}

// Changes for an unknown parameter index are ignored.
void ParameterHistory::record(std::uint32_t parameterIndex, std::uint64_t frame, const ParameterValue& value) {
    const headless::ParameterDescription* parameter = find(parameterIndex);
    if (!parameter) return;
    auto& changes = changes_[parameterIndex];
    // The first change also stores the default at frame 0, so there is always an earlier value to
    // hold. A change at frame 0 itself then replaces that default below.
    if (changes.empty()) changes.push_back({0, defaultValueOf(*parameter)});
    if (changes.back().frame == frame) {
        changes.back().value = value;
        // Back to what the frame before had: the change is undone.
        if (changes.size() > 1 && changes[changes.size() - 2].value == value) changes.pop_back();
        return;
    }
    // Dropping frames earlier than the last one keeps the list in rising order, and dropping equal
    // values keeps out keyframes that change nothing.
    if (frame < changes.back().frame || changes.back().value == value) return;
    changes.push_back({frame, value});
}

std::vector<std::string> ParameterHistory::settings(std::uint64_t lastFrame, std::vector<std::string>& notes) const {
    std::vector<std::string> result;
    for (const auto& parameter : parameters_) {
        const auto found = changes_.find(parameter.index);
        if (found == changes_.end()) continue;
        std::vector<Change> changes;
        for (const Change& change : found->second)
            if (change.frame <= lastFrame) changes.push_back(change);
        // A parameter without recorded changes adds no setting, so it keeps its default in the
        // render.
        if (changes.empty()) continue;
        const std::string& name = parameter.name;
        if (changes.size() == 1 || headless::takesText(parameter.type)) {
            if (headless::takesText(parameter.type) && changes.size() > 1)
                notes.push_back("text parameter \"" + name + "\" changed during the clip; a render sets text once, "
                                "so the command carries its latest text");
            // With a single entry this is the value from frame 0; for text it is the latest up to
            // lastFrame.
            const ParameterValue& value = changes.back().value;
            if (value != defaultValueOf(parameter)) result.push_back(name + "=" + formatSettingValue(parameter, value));
            continue;
        }
        std::string keyframes;
        auto add = [&](const ParameterValue& value, std::uint64_t frame) {
            if (!keyframes.empty()) keyframes += ",";
            keyframes += formatSettingValue(parameter, value) + ":" + std::to_string(frame);
        };
        // Changes 0.2 at frame 0, 0.8 at 5 and 0.4 at 6 give "0.2:4,0.8:5,0.4:6". The hold before
        // frame 6 is left out because frame 5 already has its keyframe. The first hold is written
        // even for a change at frame 1, as "0.2:0", since nothing else states the starting value.
        // Taking 1 from a frame cannot wrap, as entries after the first are later than frame 0.
        for (std::size_t i = 1; i < changes.size(); ++i) {
            // The value before holds up to the frame before this change...
            if (i == 1 || changes[i].frame - 1 > changes[i - 1].frame) add(changes[i - 1].value, changes[i].frame - 1);
            // ...and the new one starts at it.
            add(changes[i].value, changes[i].frame);
        }
        result.push_back(name + "=" + keyframes);
    }
    return result;
}

}  // namespace ffglhost::preview
