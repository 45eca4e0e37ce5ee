/*
 * Finds runs of neighbouring colour parameters and converts between their values and the picker's
 * fractions. findColourGroups walks the list once and returns groups that hold positions in it, so
 * pickerColourOf and componentValuesOf must be given the same list, in the same order. Those two
 * are each other's inverse, both taking a component's range from low and high. parseColour reads a
 * typed colour into the same picker form. Nothing here keeps state between calls.
 */
#include "headless/commands/preview/logic/ColourGroups.h"

#include "headless/core/TrimmedText.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ffglhost::preview {
namespace {

// The order matters: runOfTypes compares place by place, so green, red, blue is not a run.
constexpr FFUInt32 kRgb[3] = {FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE};
constexpr FFUInt32 kHsb[3] = {FF_TYPE_HUE, FF_TYPE_SATURATION, FF_TYPE_BRIGHTNESS};

// Whether the parameter at `position` continues a run that started with `first`: drawn, and
// in the same row of groups.
bool continuesRun(const std::vector<headless::ParameterDescription>& parameters, std::size_t first,
                  std::size_t position, FFUInt32 type) {
    // The bounds test has to come first, because callers ask for up to three places past a run's
    // start without checking the list's length.
    return position < parameters.size() && parameters[position].type == type && parameters[position].visible &&
           parameters[position].group == parameters[first].group;
}

bool runOfTypes(const std::vector<headless::ParameterDescription>& parameters, std::size_t first,
                const FFUInt32 (&types)[3]) {
    // Starting at 0 tests the first component too, so a hidden red rules out the whole run.
    for (std::size_t i = 0; i < 3; ++i)
        if (!continuesRun(parameters, first, first + i, types[i])) return false;
    return true;
}

float heldToFraction(float value) {
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;  // NaN becomes 0
}

// Without a range, low and high give 0 and 1, so a value and its fraction are the same number.
float low(const headless::ParameterDescription& parameter) { return parameter.hasRange ? parameter.min : 0.0f; }
float high(const headless::ParameterDescription& parameter) { return parameter.hasRange ? parameter.max : 1.0f; }

// Splits at white space; several blanks in a row count as one, and text of only blanks gives no
// words.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

}  // namespace

bool isColourComponent(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
        case FF_TYPE_HUE:
        case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS:
        case FF_TYPE_ALPHA: return true;
        default: return false;
    }
}

std::vector<ColourGroup> findColourGroups(const std::vector<headless::ParameterDescription>& parameters) {
    std::vector<ColourGroup> groups;
    std::size_t position = 0;
    while (position < parameters.size()) {
        ColourGroup group;
        group.first = position;
        if (runOfTypes(parameters, position, kRgb)) {
            group.model = ColourModel::Rgb;
        } else if (runOfTypes(parameters, position, kHsb)) {
            group.model = ColourModel::Hsb;
        } else {
            // Moves on by one only, so that red, red, green, blue still yields the group that
            // starts at the second red.
            ++position;
            continue;
        }
        // An alpha that is hidden or in another group is left out, and the group keeps three
        // components.
        group.count = continuesRun(parameters, position, position + 3, FF_TYPE_ALPHA) ? 4 : 3;
        groups.push_back(group);
        // Skipping the whole run is what keeps groups from overlapping: R, G, B, A, R, G, B gives
        // groups at 0 (four) and 4 (three).
        position += group.count;
    }
    return groups;
}

std::string colourGroupKind(const ColourGroup& group) {
    return std::string(group.model == ColourModel::Rgb ? "RGB" : "HSB") + (group.hasAlpha() ? "A" : "");
}

// Compares whole words, not letters: "Tint Red" and "Tinted Green" share nothing and give
// "Colour".
std::string colourGroupLabel(const std::vector<std::string>& componentLabels) {
    if (componentLabels.empty()) return "Colour";
    std::vector<std::string> shared = wordsOf(componentLabels.front());
    for (const auto& label : componentLabels) {
        const std::vector<std::string> words = wordsOf(label);
        std::size_t same = 0;
        while (same < shared.size() && same < words.size() && shared[same] == words[same]) ++same;
        // The shared words can only shrink: {Tint, Red} against "Tint Green" is cut to {Tint}.
        shared.resize(same);
    }
    if (shared.empty()) return "Colour";
    std::string label;
    for (const auto& word : shared) label += (label.empty() ? "" : " ") + word;
    return label;
}

PickerColour pickerColourOf(const ColourGroup& group, const std::vector<headless::ParameterDescription>& parameters,
                            const std::map<std::uint32_t, ParameterValue>& values) {
    PickerColour colour = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < group.count; ++i) {
        const headless::ParameterDescription& parameter = parameters[group.first + i];
        const auto found = values.find(parameter.index);
        const float value = found == values.end() ? parameter.defaultValue : found->second.number;
        const float span = high(parameter) - low(parameter);
        // In a range of -1 to 3, a value of 1 gives (1 + 1) / 4 = 0.5. An empty or reversed range
        // gives 0 instead of a division by zero.
        colour[i] = span > 0.0f ? heldToFraction((value - low(parameter)) / span) : 0.0f;
    }
    return colour;
}

std::vector<ComponentValue> componentValuesOf(const ColourGroup& group,
                                              const std::vector<headless::ParameterDescription>& parameters,
                                              const PickerColour& colour) {
    std::vector<ComponentValue> values;
    for (std::size_t i = 0; i < group.count; ++i) {
        const headless::ParameterDescription& parameter = parameters[group.first + i];
        ComponentValue component;
        component.index = parameter.index;
        // The way back from pickerColourOf: 0.5 in a range of -1 to 3 gives -1 + 0.5 * 4 = 1.
        component.value.number = low(parameter) + heldToFraction(colour[i]) * (high(parameter) - low(parameter));
        values.push_back(component);
    }
    return values;
}

// The colour and count are written as the fields are read, so after a failure they may hold part
// of the text's numbers.
bool parseColour(const std::string& text, PickerColour& colour, std::size_t& count, std::string& error) {
    colour = {0.0f, 0.0f, 0.0f, 1.0f};
    count = 0;
    const std::string whole = headless::trimmed(text);
    // A comma at the end must be caught here: getline gives no empty field after it, so
    // "0.1,0.2,0.3," would pass as three numbers.
    if (whole.empty() || whole.back() == ',') {
        error = "a colour is three or four numbers from 0 to 1, separated by commas (not \"" + text + "\")";
        return false;
    }
    std::istringstream fields(whole);
    for (std::string field; std::getline(fields, field, ',');) {
        field = headless::trimmed(field);
        char* end = nullptr;
        const float number = std::strtof(field.c_str(), &end);
        // The range test is negated so that NaN fails it as well. An empty field, as in
        // "0.1,,0.3", needs its own test because strtof then stops at the terminating zero, just
        // as after a good number.
        if (field.empty() || *end != '\0' || !(number >= 0.0f && number <= 1.0f)) {
            error = "a colour is three or four numbers from 0 to 1, separated by commas (\"" + field +
                    "\" is not one of them)";
            return false;
        }
        // Tested before the write, which keeps a fifth number from going past the array's end.
        if (count == 4) {
            error = "a colour is three or four numbers from 0 to 1 (not more: \"" + text + "\")";
            return false;
        }
        colour[count++] = number;
    }
    if (count < 3) {
        error = "a colour is three or four numbers from 0 to 1, separated by commas (not \"" + text + "\")";
        return false;
    }
    return true;
}

}  // namespace ffglhost::preview
