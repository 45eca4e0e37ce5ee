// A plug-in's parameters by name: finds a parameter by its name or display name, and turns
// "Name=Value" text into the value to send, in the parameter's own units (numbers as given,
// options by label or element index, booleans as on/off). Errors suggest the nearest valid
// name when one is near, and list what is valid otherwise.
#pragma once

#include "headless/core/ParameterAssignment.h"
#include "headless/core/ParameterDescription.h"

#include <string>
#include <vector>

namespace headless {

class PluginInstance;

class ParameterTable {
public:
    ParameterTable() = default;
    explicit ParameterTable(std::vector<ParameterDescription> parameters);

    const std::vector<ParameterDescription>& parameters() const { return parameters_; }
    std::size_t size() const { return parameters_.size(); }

    // Asks the instance for each parameter's display name (function 51).
    void fillDisplayNames(const PluginInstance& instance);

    // Exact name, then exact display name, then either ignoring case. Null if none matches.
    const ParameterDescription* find(const std::string& nameOrDisplayName) const;

    // "Name=Value". False with an error (listing valid names or labels) if it does not resolve.
    bool resolve(const std::string& nameEqualsValue, ParameterAssignment& assignment, std::string& error) const;
    bool resolve(const std::string& name, const std::string& value, ParameterAssignment& assignment,
                 std::string& error) const;

    // "Brightness, Mode, Background (shown as "Back")" — for error messages.
    std::string listNames() const;
    // Every name and display name, for suggestions.
    std::vector<std::string> names() const;
    // "unknown parameter "Treshold"; did you mean "Threshold"?", or with no name near, the
    // list of valid ones.
    std::string unknownParameterText(const std::string& name) const;

    // Whether resolve hands on numbers outside a parameter's declared range (refused by
    // default, with the range in the error).
    void allowOutOfRange(bool allow) { allowOutOfRange_ = allow; }

private:
    bool resolveOption(const ParameterDescription& parameter, const std::string& value, float& chosenValue,
                       std::string& error) const;
    bool resolveNumber(const ParameterDescription& parameter, const std::string& value, float& number,
                       std::string& error) const;

    std::vector<ParameterDescription> parameters_;
    bool allowOutOfRange_ = false;
};

// "Clear (0), Copy (1)" — the labels of an option parameter with their element indices.
std::string listOptionLabels(const ParameterDescription& parameter);

}  // namespace headless
