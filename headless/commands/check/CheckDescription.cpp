/*
 * Judges what the plug-in says about itself, without making an instance or drawing a frame. Each
 * check gathers its complaints as a list of texts; an empty list gives a passing line that shows
 * the values found, and otherwise the line carries the complaints. Identity and parameter
 * complaints fail the contract, while a missing information record or odd input counts only warn.
 * The lines go into the report in a fixed order: identity, parameters, capabilities.
 */
#include "headless/commands/check/CheckDescription.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace ffglhost {
namespace {

const char* const kSection = kContractSection;

// Accepts any text without bytes below 0x20, the empty string included, so callers test for
// emptiness separately. The cast matters where char is signed: a UTF-8 byte such as 0xC3 would
// otherwise be negative and count as a control character.
bool printable(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool knownParameterType(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: case FF_TYPE_EVENT: case FF_TYPE_RED: case FF_TYPE_GREEN: case FF_TYPE_BLUE:
        case FF_TYPE_XPOS: case FF_TYPE_YPOS: case FF_TYPE_STANDARD: case FF_TYPE_OPTION: case FF_TYPE_BUFFER:
        case FF_TYPE_INTEGER: case FF_TYPE_FILE: case FF_TYPE_TEXT: case FF_TYPE_HUE: case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS: case FF_TYPE_ALPHA:
            return true;
        default: return false;
    }
}

void checkIdentity(const headless::PluginLibrary& library, CheckReport& report) {
    const headless::PluginIdentity& identity = library.identity();
    std::vector<std::string> problems;
    if (identity.name.empty()) problems.push_back("the name is empty");
    if (identity.id.empty()) problems.push_back("the ID is empty");
    if (!printable(identity.name) || !printable(identity.id)) problems.push_back("control characters in the name or ID");
    report.add(kSection, "identity (function 0)", problems.empty() ? Verdict::Pass : Verdict::Fail,
               problems.empty() ? "\"" + identity.name + "\", ID " + identity.id : findingsText(problems));

    // Only the major number decides: 2.1 and 2.3 both pass, 1.5 fails.
    report.add(kSection, "API version", identity.apiMajor == 2 ? Verdict::Pass : Verdict::Fail,
               "FFGL " + std::to_string(identity.apiMajor) + "." + std::to_string(identity.apiMinor));

    const bool knownType = identity.type == FF_EFFECT || identity.type == FF_SOURCE || identity.type == FF_MIXER;
    report.add(kSection, "plug-in type", knownType ? Verdict::Pass : Verdict::Fail,
               headless::pluginTypeName(identity.type));

    if (auto extended = library.extendedInfo()) {
        report.add(kSection, "information (function 13)", Verdict::Pass,
                   "version " + std::to_string(extended->versionMajor) + "." + std::to_string(extended->versionMinor) +
                       (extended->description.empty() ? "" : ", \"" + extended->description + "\""));
    } else {
        report.add(kSection, "information (function 13)", Verdict::Warn, "no extended information record");
    }
}

// What is wrong with one parameter's description; empty if nothing.
std::vector<std::string> parameterProblems(const headless::ParameterDescription& parameter) {
    std::vector<std::string> problems;
    if (parameter.name.empty()) problems.push_back("empty name");
    if (!printable(parameter.name)) problems.push_back("control characters in the name");
    if (!knownParameterType(parameter.type)) problems.push_back("unknown type " + std::to_string(parameter.type));
    // Text parameters have their default in defaultText, so the numeric checks below do not apply
    // to them.
    if (headless::takesText(parameter.type)) return problems;

    if (!std::isfinite(parameter.defaultValue)) problems.push_back("default " + detailNumber(parameter.defaultValue));
    // Written as a negation so that a NaN limit is caught too: every comparison with NaN is false,
    // which makes the negation true. Equal limits are accepted.
    if (parameter.hasRange && !(parameter.min <= parameter.max))
        problems.push_back("range " + detailNumber(parameter.min) + " .. " + detailNumber(parameter.max) + " is reversed");
    if (parameter.type == FF_TYPE_OPTION) {
        if (parameter.options.empty()) problems.push_back("an option parameter without elements");
        std::set<float> values;
        std::set<std::string> labels;
        bool defaultIsAnElement = false;
        for (const auto& option : parameter.options) {
            if (option.label.empty()) problems.push_back("an element without a label");
            // insert() gives false in second when the value is already in the set, so each further
            // use of a value adds one complaint: three elements with value 1 give two.
            if (!values.insert(option.value).second) problems.push_back("element value " + detailNumber(option.value) + " twice");
            // Empty labels have been reported just above and stay out of the set, so two
            // unlabelled elements are not also reported as a repeated label.
            if (!option.label.empty() && !labels.insert(option.label).second)
                problems.push_back("element label \"" + option.label + "\" twice");
            // Compared exactly, without tolerance: the default has to be the very float that one
            // of the elements carries.
            defaultIsAnElement = defaultIsAnElement || option.value == parameter.defaultValue;
        }
        // An empty list was already reported, and no default could match it, so this second
        // complaint is left out.
        if (!parameter.options.empty() && !defaultIsAnElement)
            problems.push_back("default " + detailNumber(parameter.defaultValue) + " is no element's value");
        return problems;
    }
    // These two are judged as switches, and the return keeps them from the range test below,
    // whatever range the plug-in gives.
    if (parameter.type == FF_TYPE_BOOLEAN || parameter.type == FF_TYPE_EVENT) {
        if (parameter.defaultValue != 0.0f && parameter.defaultValue != 1.0f)
            problems.push_back("default " + detailNumber(parameter.defaultValue) + " is neither 0 nor 1");
        return problems;
    }
    // Without a range (function 41) a number parameter lives in 0..1.
    const float low = parameter.hasRange ? parameter.min : 0.0f;
    const float high = parameter.hasRange ? parameter.max : 1.0f;
    // Both ends are allowed. The negated form also catches a NaN default or limit. A default of 5
    // without a range fails against 0 .. 1, and passes with a range of 0 .. 10. With a reversed
    // range of 10 .. 0 no default can pass, so such a parameter gets this complaint as well as the
    // one about its range.
    if (!(parameter.defaultValue >= low && parameter.defaultValue <= high))
        problems.push_back("default " + detailNumber(parameter.defaultValue) + " outside " + detailNumber(low) + " .. " + detailNumber(high) +
                           (parameter.hasRange ? "" : " (no range given)"));
    return problems;
}

// Describes a parameter in which parameterProblems found nothing; its only caller shows the
// problems instead when there are some. The display name is added only where it differs from the
// plain name, and it is empty if no instance could be made to answer it.
std::string parameterSummary(const headless::ParameterDescription& parameter) {
    std::string text = headless::parameterTypeName(parameter.type);
    if (headless::takesText(parameter.type)) {
        text += ", default \"" + parameter.defaultText + "\"";
    } else if (parameter.type == FF_TYPE_OPTION) {
        text += ", " + std::to_string(parameter.options.size()) + " elements";
    } else {
        text += ", default " + detailNumber(parameter.defaultValue);
        if (parameter.hasRange) text += " in " + detailNumber(parameter.min) + " .. " + detailNumber(parameter.max);
    }
    if (!parameter.displayName.empty() && parameter.displayName != parameter.name)
        text += ", shown as \"" + parameter.displayName + "\"";
    if (!parameter.group.empty()) text += ", group " + parameter.group;
    if (!parameter.visible) text += ", hidden";
    return text;
}

void checkParameters(const headless::ParameterTable& parameters, CheckReport& report) {
    std::set<std::string> names;
    std::vector<std::string> repeated;
    for (const auto& parameter : parameters.parameters()) {
        const std::vector<std::string> problems = parameterProblems(parameter);
        report.add(kSection, "parameter " + std::to_string(parameter.index) + " \"" + parameter.name + "\"",
                   problems.empty() ? Verdict::Pass : Verdict::Fail,
                   problems.empty() ? parameterSummary(parameter) : findingsText(problems));
        // Names are compared exactly, case included. The first use of a name goes into the set and
        // each later one is listed, so three parameters called "Size" put it in the list twice,
        // and the parameters' own lines can still pass.
        if (!names.insert(parameter.name).second) repeated.push_back("\"" + parameter.name + "\"");
    }
    report.add(kSection, "parameter names", repeated.empty() ? Verdict::Pass : Verdict::Fail,
               repeated.empty() ? std::to_string(parameters.size()) + (parameters.size() == 1 ? " parameter" : " parameters") + ", names distinct"
                                : "repeated: " + findingsText(repeated));
}

void checkCapabilities(const headless::PluginLibrary& library, CheckReport& report) {
    const FFUInt32 type = library.identity().type;
    const FFUInt32 least = library.capability(FF_CAP_MINIMUM_INPUT_FRAMES);
    const FFUInt32 most = library.capability(FF_CAP_MAXIMUM_INPUT_FRAMES);
    // The fewest inputs that fit the type: 2 for a mixer, 1 for an effect, 0 for anything else.
    const FFUInt32 expected = type == FF_MIXER ? 2 : type == FF_EFFECT ? 1 : 0;
    std::vector<std::string> problems;
    // The answer and the failure code share one integer, so FF_FAIL is sorted out before either
    // number is compared or printed as a count.
    if (least == FF_FAIL || most == FF_FAIL) {
        problems.push_back("input counts (function 10, codes 15 and 16) unanswered");
    } else {
        if (least > most) problems.push_back("at least " + std::to_string(least) + " inputs but at most " + std::to_string(most));
        // An effect answering 0 or a mixer answering 1 is reported; a larger minimum is not, and a
        // source is not held to a number at all.
        if (type != FF_SOURCE && least < expected)
            problems.push_back("a " + headless::pluginTypeName(type) + " that takes " + std::to_string(least) + " inputs");
    }
    const std::string inputs = least == FF_FAIL || most == FF_FAIL
                                   ? std::string("inputs ?")
                                   : "inputs " + std::to_string(least) + " to " + std::to_string(most);
    const std::string detail = inputs + ", set time " + (library.supports(FF_CAP_SET_TIME) ? "yes" : "no") +
                               ", top-left textures " +
                               (library.supports(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION) ? "yes" : "no");
    // A source needs no input counts; an effect or mixer that leaves them out is unusual, not broken.
    const Verdict verdict = problems.empty() ? Verdict::Pass : Verdict::Warn;
    // The detail stays on the line even when there are complaints, so the set time and texture
    // answers are always shown.
    report.add(kSection, "capabilities (function 10)", verdict, problems.empty() ? detail : findingsText(problems) + "; " + detail);
}

}  // namespace

void checkDescription(const headless::PluginLibrary& library, const headless::ParameterTable& parameters,
                      CheckReport& report) {
    checkIdentity(library, report);
    checkParameters(parameters, report);
    checkCapabilities(library, report);
}

}  // namespace ffglhost
