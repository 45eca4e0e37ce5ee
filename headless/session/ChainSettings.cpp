/*
 * Decides which plug-in of a chain a setting belongs to, and writes a setting back in the form
 * that says so. routeSetting first looks for a leading position and, if there is one, checks only
 * that it lies within the chain; otherwise it asks each parameter table for the name and wants
 * exactly one hit. Values are not judged here. Positions count from 1 in text and from 0 in
 * RoutedSetting, so each crossing adds or takes one.
 */
#include "headless/session/ChainSettings.h"

#include "headless/core/NearestName.h"
#include "headless/core/TrimmedText.h"

#include <cctype>

namespace ffglhost {
namespace {

// "2:NAME=..." -> 2 and "NAME=..."; false when the setting starts with no position.
bool splitPosition(const std::string& setting, std::size_t& position, std::string& rest) {
    std::size_t at = 0;
    while (at < setting.size() && std::isdigit(static_cast<unsigned char>(setting[at]))) ++at;
    // At most six digits count as a position, which keeps std::stoul below from overflowing and
    // throwing. In "2:Mix=0.5" at is 1, on the colon.
    if (at == 0 || at >= setting.size() || setting[at] != ':' || at > 6) return false;
    const auto equals = setting.find('=');
    if (equals != std::string::npos && equals < at) return false;
    position = std::stoul(setting.substr(0, at));
    rest = setting.substr(at + 1);
    return true;
}

// which holds indices from 0, shown from 1: {0, 2} becomes "1 (A) and 3 (C)", {0, 1, 2} becomes "1
// (A), 2 (B) and 3 (C)".
std::string pluginList(const std::vector<std::string>& names, const std::vector<std::size_t>& which) {
    std::string text;
    for (std::size_t i = 0; i < which.size(); ++i)
        text += (i > 0 ? (i + 1 == which.size() ? " and " : ", ") : "") + std::to_string(which[i] + 1) + " (" +
                names[which[i]] + ")";
    return text;
}

}  // namespace

bool routeSetting(const std::vector<const headless::ParameterTable*>& tables, const std::vector<std::string>& names,
                  const std::string& setting, RoutedSetting& routed, std::string& error) {
    std::size_t position = 0;
    // routed.setting is filled before the position is checked, so routed means something only when
    // the result is true. Position 0 parses and is refused by the range test.
    if (splitPosition(setting, position, routed.setting)) {
        if (position < 1 || position > tables.size()) {
            std::vector<std::size_t> all;
            for (std::size_t i = 0; i < tables.size(); ++i) all.push_back(i);
            error = "--set " + setting + ": there is no plug-in " + std::to_string(position) + "; the chain has " +
                    std::to_string(tables.size()) + ": " + pluginList(names, all);
            return false;
        }
        routed.plugin = position - 1;
        return true;
    }
    routed.setting = setting;
    routed.plugin = 0;
    if (tables.size() == 1) return true;
    // Without an '=' find gives npos, and the whole setting is taken as the name.
    const std::string name = headless::trimmed(setting.substr(0, setting.find('=')));
    std::vector<std::size_t> having;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i]->find(name)) having.push_back(i);
    if (having.size() == 1) {
        routed.plugin = having.front();
        return true;
    }
    if (having.empty()) {
        // The names of all tables go into one list so that the suggestion can come from any
        // plug-in. A suggestion takes the place of the long list of valid parameters.
        std::vector<std::string> all;
        for (const auto* table : tables)
            for (const auto& valid : table->names()) all.push_back(valid);
        error = "unknown parameter \"" + name + "\": no plug-in of the chain has it; ";
        if (const std::string suggestion = headless::didYouMean(name, all); !suggestion.empty()) {
            error += suggestion;
            return false;
        }
        error += "valid parameters:";
        for (std::size_t i = 0; i < tables.size(); ++i)
            error += (i > 0 ? ";" : "") + std::string(" of ") + std::to_string(i + 1) + " (" + names[i] +
                     "): " + tables[i]->listNames();
        return false;
    }
    // For "Mix=0.5" found in plug-ins 1 and 3 the message ends with "--set 1:Mix=0.5", which can
    // be used as it is.
    error = "parameter \"" + name + "\" is in more than one plug-in of the chain: " + pluginList(names, having) +
            "; say which with --set N:" + setting + ", e.g. --set " + std::to_string(having.front() + 1) + ":" +
            setting;
    return false;
}

std::string addressedSetting(std::size_t plugin, std::size_t chainLength, const std::string& setting) {
    return chainLength > 1 ? std::to_string(plugin + 1) + ":" + setting : setting;
}

}  // namespace ffglhost
