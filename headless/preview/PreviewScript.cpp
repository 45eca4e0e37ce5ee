/*
 * Turns the text of a preview script into a list of actions, one for each line that holds more
 * than blanks and a comment. loadScript reads the whole file and hands it to parseScript, which
 * cuts a line into a verb and the rest and looks the verb up in a table. The rule found there says
 * whether the rest must be absent, may be absent or must be one of a few words. Parsing stops at
 * the first bad line with a message that gives file and line, and the actions of the lines before
 * it are by then in the caller's vector.
 */
#include "PreviewScript.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace ffglhost::preview {
namespace {

// '\r' counts as a blank because scripts are read in binary mode: without it a CRLF line end would
// stay on the last word and "play\r" would be an unknown verb.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// choices are checked whenever the list is not empty, even for an empty argument, so a verb with
// Optional and choices would refuse to stand alone.
struct VerbRule {
    ScriptVerb verb;
    enum { None, Optional, Required } argument;
    std::vector<std::string> choices;  // empty: free text
};

const std::map<std::string, VerbRule>& verbs() {
    static const std::map<std::string, VerbRule> table = {
        {"play", {ScriptVerb::Play, VerbRule::None, {}}},
        {"pause", {ScriptVerb::Pause, VerbRule::None, {}}},
        {"step", {ScriptVerb::Step, VerbRule::Optional, {}}},
        {"loop", {ScriptVerb::Loop, VerbRule::Required, {"on", "off"}}},
        {"set", {ScriptVerb::Set, VerbRule::Required, {}}},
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
        {"wait", {ScriptVerb::Wait, VerbRule::Required, {}}},
        {"quit", {ScriptVerb::Quit, VerbRule::None, {}}},
    };
    return table;
}

// The map is sorted by name, so the message lists the verbs alphabetically, not in the order of
// the table's source.
std::string knownVerbs() {
    std::string list;
    for (const auto& [name, rule] : verbs()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

// Appends to actions without clearing it, and writes error only on failure.
bool parseScript(const std::string& text, const std::string& fileName, std::vector<ScriptAction>& actions,
                 std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(lines, raw); ++number) {
        // A '#' starts a comment anywhere, even inside an argument: "save a#1.png" saves with the
        // argument "a".
        const auto hash = raw.find('#');
        const std::string line = trimmed(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        // "set  Mix = 0.5" gives the word "set" and the argument "Mix = 0.5". With no blank, space
        // is npos and the word is the whole line.
        const auto space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : trimmed(line.substr(space));
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        const auto found = verbs().find(word);
        if (found == verbs().end()) {
            error = where + "unknown action \"" + word + "\"; actions: " + knownVerbs();
            return false;
        }
        const VerbRule& rule = found->second;
        if (rule.argument == VerbRule::None && !argument.empty()) {
            error = where + word + " takes nothing after it";
            return false;
        }
        if (rule.argument == VerbRule::Required && argument.empty()) {
            error = where + word + " needs " + (rule.choices.empty() ? "an argument" : "one of: ");
            for (std::size_t i = 0; i < rule.choices.size(); ++i) error += (i ? ", " : "") + rule.choices[i];
            return false;
        }
        if (!rule.choices.empty()) {
            bool known = false;
            for (const auto& choice : rule.choices) known = known || choice == argument;
            if (!known) {
                error = where + word + " takes one of: ";
                for (std::size_t i = 0; i < rule.choices.size(); ++i) error += (i ? ", " : "") + rule.choices[i];
                error += " (not \"" + argument + "\")";
                return false;
            }
        }
        ScriptAction action;
        action.verb = rule.verb;
        action.argument = argument;
        action.line = number;
        // A bare "step" leaves count as ScriptAction starts it.
        if (rule.verb == ScriptVerb::Step && !argument.empty()) {
            char* end = nullptr;
            const unsigned long long count = std::strtoull(argument.c_str(), &end, 10);
            // strtoull takes a minus sign and wraps the value round, so "-1" would be a huge count
            // without the test of the first character. "5x" stops at the x, and "abc" converts
            // nothing, so both leave end before the terminator.
            if (*end != '\0' || count == 0 || argument.front() == '-') {
                error = where + "step takes a number of frames, 1 or more (not \"" + argument + "\")";
                return false;
            }
            action.count = count;
        }
        if (rule.verb == ScriptVerb::Wait) {
            char* end = nullptr;
            action.seconds = std::strtod(argument.c_str(), &end);
            // Written as a negation because strtod reads "nan", which fails every comparison:
            // "seconds < 0.0" would let it through.
            if (*end != '\0' || !(action.seconds >= 0.0) || action.seconds > 3600.0) {
                error = where + "wait takes seconds, 0 to 3600 (not \"" + argument + "\")";
                return false;
            }
        }
        // Only the presence of '=' is checked here, not whether the name exists or the value fits.
        if ((rule.verb == ScriptVerb::Set) && argument.find('=') == std::string::npos) {
            error = where + "set takes NAME=VALUE (not \"" + argument + "\")";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

bool loadScript(const std::string& path, std::vector<ScriptAction>& actions, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file puts nothing into text, which parses as a script with no actions and succeeds.
    text << file.rdbuf();
    return parseScript(text.str(), path, actions, error);
}

}  // namespace ffglhost::preview
