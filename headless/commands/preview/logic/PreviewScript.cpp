/*
 * Reads a preview script, one action to a line, into a list of ScriptAction. loadScript fetches
 * the text and parseScript splits it into lines; parseAction then looks the first word up in the
 * verbs table, checks the argument against that verb's rule and lets readArgument handle the forms
 * a rule cannot express. The helpers report a problem as text, with an empty string for success,
 * and parseScript puts the file name and line number in front. Names of parameters are not looked
 * up here, only the form of the text.
 */
#include "headless/commands/preview/logic/PreviewScript.h"

#include "headless/commands/preview/logic/ColourGroups.h"
#include "headless/core/NearestName.h"
#include "headless/core/TrimmedText.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace ffglhost::preview {
namespace {

// What may follow a verb. Choices are compared exactly, so "On" is not accepted for "on".
struct VerbRule {
    ScriptVerb verb;
    enum { None, Optional, Required } argument;
    std::vector<std::string> choices;  // empty: free text
};

const std::map<std::string, VerbRule>& verbs() {
    // Built on the first call and kept, so references to its rules stay valid. A new verb needs a
    // row here, and a check in readArgument if its argument has a form of its own.
    static const std::map<std::string, VerbRule> table = {
        {"play", {ScriptVerb::Play, VerbRule::None, {}}},
        {"pause", {ScriptVerb::Pause, VerbRule::None, {}}},
        {"step", {ScriptVerb::Step, VerbRule::Optional, {}}},
        {"loop", {ScriptVerb::Loop, VerbRule::Required, {"on", "off"}}},
        {"set", {ScriptVerb::Set, VerbRule::Required, {}}},
        {"pick-colour", {ScriptVerb::PickColour, VerbRule::Required, {}}},
        {"press", {ScriptVerb::Press, VerbRule::Required, {}}},
        {"reset", {ScriptVerb::Reset, VerbRule::Required, {}}},
        {"reset-all", {ScriptVerb::ResetAll, VerbRule::None, {}}},
        {"view", {ScriptVerb::View, VerbRule::Required, {"output", "input", "side"}}},
        {"zoom", {ScriptVerb::Zoom, VerbRule::Required, {"fit", "1:1"}}},
        {"checkerboard", {ScriptVerb::Checkerboard, VerbRule::Required, {"on", "off"}}},
        {"save", {ScriptVerb::Save, VerbRule::Optional, {}}},
        {"screenshot", {ScriptVerb::Screenshot, VerbRule::Required, {}}},
        {"record", {ScriptVerb::Record, VerbRule::None, {}}},
        {"copy-command", {ScriptVerb::CopyCommand, VerbRule::None, {}}},
        {"print-panel", {ScriptVerb::PrintPanel, VerbRule::None, {}}},
        {"print-values", {ScriptVerb::PrintValues, VerbRule::None, {}}},
        {"wait", {ScriptVerb::Wait, VerbRule::Required, {}}},
        {"quit", {ScriptVerb::Quit, VerbRule::None, {}}},
    };
    return table;
}

std::string knownVerbs() {
    // The map is sorted by key, so the verbs are listed alphabetically, not in the table's order.
    std::string list;
    for (const auto& [name, rule] : verbs()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// The choices as "a, b, c".
std::string listed(const std::vector<std::string>& choices) {
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) list += (i ? ", " : "") + choices[i];
    return list;
}

// What is wrong with the argument given to `word`, going by its rule; empty when nothing is.
std::string argumentProblem(const std::string& word, const VerbRule& rule, const std::string& argument) {
    if (rule.argument == VerbRule::None && !argument.empty()) return word + " takes nothing after it";
    // "loop" alone gives "loop needs one of: on, off"; for free text, listed adds nothing after
    // "an argument".
    if (rule.argument == VerbRule::Required && argument.empty())
        return word + " needs " + (rule.choices.empty() ? "an argument" : "one of: ") + listed(rule.choices);
    if (rule.choices.empty()) return "";
    bool known = false;
    for (const auto& choice : rule.choices) known = known || choice == argument;
    if (known) return "";
    return word + " takes one of: " + listed(rule.choices) + " (not \"" + argument + "\")";
}

// Reads the numbers of step and wait into the action and checks the form of the arguments of
// set and pick-colour; the problem, or empty.
std::string readArgument(ScriptAction& action) {
    // Runs after argumentProblem, so the arguments of wait, set and pick-colour are known not to
    // be empty here.
    const std::string& argument = action.argument;
    // A step without a number leaves the action's count as it was.
    if (action.verb == ScriptVerb::Step && !argument.empty()) {
        char* end = nullptr;
        const unsigned long long count = std::strtoull(argument.c_str(), &end, 10);
        // The minus sign needs its own test, because strtoull accepts "-1" and wraps it to a huge
        // count. Text after the digits, as in "3x", leaves end short of the terminating zero.
        if (*end != '\0' || count == 0 || argument.front() == '-')
            return "step takes a number of frames, 1 or more (not \"" + argument + "\")";
        action.count = count;
    }
    if (action.verb == ScriptVerb::Wait) {
        char* end = nullptr;
        action.seconds = std::strtod(argument.c_str(), &end);
        // The lower bound is negated so that NaN is refused too.
        if (*end != '\0' || !(action.seconds >= 0.0) || action.seconds > 3600.0)
            return "wait takes seconds, 0 to 3600 (not \"" + argument + "\")";
    }
    if (action.verb == ScriptVerb::Set && argument.find('=') == std::string::npos)
        return "set takes NAME=VALUE (not \"" + argument + "\")";
    if (action.verb == ScriptVerb::PickColour) {
        // The first equals sign ends the name: "Tint=0.2,0.4,0.6" hands "0.2,0.4,0.6" to
        // parseColour.
        const auto equals = argument.find('=');
        if (equals == std::string::npos)
            return "pick-colour takes NAME=R,G,B or NAME=R,G,B,A (not \"" + argument + "\")";
        // The colour and count serve only this check; the action keeps the argument as text.
        PickerColour colour;
        std::size_t count = 0;
        std::string problem;
        if (!parseColour(argument.substr(equals + 1), colour, count, problem)) return "pick-colour: " + problem;
    }
    return "";
}

// Fills in the action for one line of the script, comment and surrounding blanks removed;
// the problem with the line, or empty.
std::string parseAction(const std::string& line, ScriptAction& action) {
    const auto space = line.find_first_of(" \t");
    // Without a blank, space is npos and substr takes the whole line as the verb.
    const std::string word = line.substr(0, space);
    // Blanks inside the argument are kept, so a name or path may contain them.
    const std::string argument = space == std::string::npos ? "" : headless::trimmed(line.substr(space), " \t\r");
    const auto found = verbs().find(word);
    if (found == verbs().end()) {
        std::vector<std::string> names;
        for (const auto& [name, rule] : verbs()) names.push_back(name);
        // A near match is suggested if there is one; otherwise the message lists the verbs.
        const std::string suggestion = headless::didYouMean(word, names);
        return "unknown action \"" + word + "\"; " + (suggestion.empty() ? "actions: " + knownVerbs() : suggestion);
    }
    const VerbRule& rule = found->second;
    // Checked before the action is filled in, so readArgument sees only arguments that fit the
    // rule.
    if (std::string problem = argumentProblem(word, rule, argument); !problem.empty()) return problem;
    action.verb = rule.verb;
    action.argument = argument;
    return readArgument(action);
}

}  // namespace

bool parseScript(const std::string& text, const std::string& fileName, std::vector<ScriptAction>& actions,
                 std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    for (int number = 1; std::getline(lines, raw); ++number) {
        // A hash starts a comment wherever it stands, even within an argument.
        const auto hash = raw.find('#');
        // Trimming the carriage return lets scripts with Windows line ends work, since getline
        // removes only the newline.
        const std::string line = headless::trimmed(hash == std::string::npos ? raw : raw.substr(0, hash), " \t\r");
        if (line.empty()) continue;
        ScriptAction action;
        action.line = number;
        // Reading stops at the first bad line; the actions before it are already in the list,
        // which is added to and not cleared.
        if (const std::string problem = parseAction(line, action); !problem.empty()) {
            error = fileName + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

bool loadScript(const std::string& path, std::vector<ScriptAction>& actions, std::string& error) {
    // Binary mode passes the bytes on unchanged, carriage returns included.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file puts nothing into text and yields a script without actions, which is not an
    // error.
    text << file.rdbuf();
    return parseScript(text.str(), path, actions, error);
}

}  // namespace ffglhost::preview
