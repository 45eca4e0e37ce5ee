/*
 * Looks up plug-in parameters by name and turns typed text into a checked ParameterAssignment. The
 * one-string resolve() splits at the equals sign and passes on to the two-string one, which finds
 * the parameter and treats the value by its type: as text, a switch word, an option or a number.
 * Failures return false with a message in error, in some cases with a suggestion from
 * didYouMean(). Display names take part only once they are filled in, so fillDisplayNames()
 * belongs before lookups that should know them.
 */
#include "headless/core/ParameterTable.h"

#include "headless/core/NearestName.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/ShortestNumber.h"
#include "headless/core/TrimmedText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace headless {
namespace {

// tolower needs a value in unsigned char range, so the lambda's parameter type keeps bytes above
// 127 from arriving as negative numbers.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The whole text must be consumed, so "0.5x" fails. strtod also reads "inf" and "nan", which
// isfinite refuses, and a value such as 1e400 is caught through ERANGE; errno is cleared first
// because strtod never resets it.
bool parseNumber(const std::string& text, float& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = static_cast<float>(parsed);
    return true;
}

// The first character must be a digit because strtoul would accept blanks and a sign, turning "-1"
// into a huge number.
bool parseWholeNumber(const std::string& text, unsigned long& value) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}

// The caller's value is untouched when no word matches.
bool parseSwitch(const std::string& text, float& value) {
    const std::string word = lowercase(text);
    if (word == "true" || word == "on" || word == "yes" || word == "1") {
        value = 1.0f;
        return true;
    }
    if (word == "false" || word == "off" || word == "no" || word == "0") {
        value = 0.0f;
        return true;
    }
    return false;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// The number in brackets is the element's position, a form resolveOption() accepts, and not the
// value sent to the plug-in.
std::string listOptionLabels(const ParameterDescription& parameter) {
    std::string list;
    for (std::size_t i = 0; i < parameter.options.size(); ++i) {
        if (i) list += ", ";
        list += parameter.options[i].label + " (" + std::to_string(i) + ")";
    }
    return list;
}

ParameterTable::ParameterTable(std::vector<ParameterDescription> parameters) : parameters_(std::move(parameters)) {}

void ParameterTable::fillDisplayNames(const PluginInstance& instance) {
    for (ParameterDescription& parameter : parameters_)
        parameter.displayName = instance.parameterDisplayName(parameter.index);
}

// Three passes give exact names priority over exact display names, and both over matches that
// ignore case: with parameters "mode" and "Mode", typing "Mode" finds the second. The pointer
// refers into parameters_ and lives no longer than that storage.
const ParameterDescription* ParameterTable::find(const std::string& nameOrDisplayName) const {
    for (const auto& parameter : parameters_)
        if (parameter.name == nameOrDisplayName) return &parameter;
    for (const auto& parameter : parameters_)
        if (!parameter.displayName.empty() && parameter.displayName == nameOrDisplayName) return &parameter;
    const std::string wanted = lowercase(nameOrDisplayName);
    for (const auto& parameter : parameters_)
        if (lowercase(parameter.name) == wanted ||
            (!parameter.displayName.empty() && lowercase(parameter.displayName) == wanted))
            return &parameter;
    return nullptr;
}

std::string ParameterTable::listNames() const {
    if (parameters_.empty()) return "(the plug-in has no parameters)";
    std::string list;
    for (const auto& parameter : parameters_) {
        if (!list.empty()) list += ", ";
        list += quoted(parameter.name);
        if (!parameter.displayName.empty() && parameter.displayName != parameter.name)
            list += " (shown as " + quoted(parameter.displayName) + ")";
    }
    return list;
}

bool ParameterTable::resolve(const std::string& nameEqualsValue, ParameterAssignment& assignment,
                             std::string& error) const {
    // Only the first equals sign splits, so "Title=a=b" sets Title to "a=b".
    const auto equals = nameEqualsValue.find('=');
    if (equals == std::string::npos) {
        error = "parameter setting " + quoted(nameEqualsValue) + " is not of the form NAME=VALUE";
        return false;
    }
    return resolve(trimmed(nameEqualsValue.substr(0, equals)), trimmed(nameEqualsValue.substr(equals + 1)), assignment,
                   error);
}

std::vector<std::string> ParameterTable::names() const {
    std::vector<std::string> names;
    for (const auto& parameter : parameters_) {
        names.push_back(parameter.name);
        if (!parameter.displayName.empty() && parameter.displayName != parameter.name)
            names.push_back(parameter.displayName);
    }
    return names;
}

// The full list appears only when no name is near enough to suggest.
std::string ParameterTable::unknownParameterText(const std::string& name) const {
    const std::string suggestion = didYouMean(name, names());
    return "unknown parameter " + quoted(name) + "; " + (suggestion.empty() ? "valid parameters: " + listNames() : suggestion);
}

bool ParameterTable::resolve(const std::string& name, const std::string& value, ParameterAssignment& assignment,
                             std::string& error) const {
    const ParameterDescription* parameter = find(name);
    if (!parameter) {
        error = unknownParameterText(name);
        return false;
    }
    // Clears what an earlier use left behind, such as isText. An unknown name returns before this
    // and leaves the caller's assignment as it was; a bad value returns after it, with index and
    // name already set.
    assignment = ParameterAssignment{};
    assignment.index = parameter->index;
    assignment.parameterName = parameter->name;
    const std::string where = "parameter " + quoted(parameter->name);
    switch (parameter->type) {
        case FF_TYPE_TEXT:
        case FF_TYPE_FILE:
            assignment.isText = true;
            assignment.text = value;
            return true;
        case FF_TYPE_BUFFER:
            error = where + " is a buffer parameter; buffers cannot be set from text";
            return false;
        case FF_TYPE_BOOLEAN:
        case FF_TYPE_EVENT:
            if (parseSwitch(value, assignment.value)) return true;
            error = "value " + quoted(value) + " for " + where + " (" + parameterTypeName(parameter->type) +
                    ") is not one of: on, off, true, false, yes, no, 1, 0";
            return false;
        case FF_TYPE_OPTION: return resolveOption(*parameter, value, assignment.value, error);
        // Every type without a case above is read as a number, codes the host does not know
        // included.
        default: return resolveNumber(*parameter, value, assignment.value, error);
    }
}

// Labels are tried before positions, exact spelling first. With labels "1", "2", "4", typing "2"
// picks the label "2" at position 1, while "0" matches no label and picks position 0.
bool ParameterTable::resolveOption(const ParameterDescription& parameter, const std::string& value, float& chosenValue,
                                   std::string& error) const {
    const auto& options = parameter.options;
    const ParameterOption* chosen = nullptr;
    for (const auto& option : options)
        if (!chosen && option.label == value) chosen = &option;
    const std::string wanted = lowercase(value);
    for (const auto& option : options)
        if (!chosen && lowercase(option.label) == wanted) chosen = &option;
    unsigned long element = 0;
    // strtoul answers an overflowing number with its largest value, which the bound check then
    // turns down.
    if (!chosen && parseWholeNumber(value, element) && element < options.size()) chosen = &options[element];
    if (chosen) {
        chosenValue = chosen->value;
        return true;
    }
    std::vector<std::string> labels;
    for (const auto& option : options) labels.push_back(option.label);
    const std::string suggestion = didYouMean(value, labels);
    error = "unknown option " + quoted(value) + " for parameter " + quoted(parameter.name) + "; " +
            (!suggestion.empty() ? suggestion
                                 : "valid options: " + (options.empty() ? std::string("(none)") : listOptionLabels(parameter)));
    return false;
}

// number is written before the range check, so it can hold the refused value after a false return.
// Both ends of the range are allowed, and a parameter without a range accepts whatever parses.
bool ParameterTable::resolveNumber(const ParameterDescription& parameter, const std::string& value, float& number,
                                   std::string& error) const {
    const std::string where = "value " + quoted(value) + " for parameter " + quoted(parameter.name);
    const std::string range = shortestNumber(parameter.min) + " to " + shortestNumber(parameter.max);
    if (!parseNumber(value, number)) {
        error = where + " is not a number" + (parameter.hasRange ? " (range " + range + ")" : "");
        return false;
    }
    if (allowOutOfRange_ || !parameter.hasRange || (number >= parameter.min && number <= parameter.max)) return true;
    error = where + " is outside its range, " + range + " (--allow-out-of-range hands it on as it is)";
    return false;
}

}  // namespace headless
