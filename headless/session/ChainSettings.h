// Which plug-in of a chain a parameter setting goes to. "N:NAME=VALUE" names the N-th plug-in
// (from 1); "NAME=VALUE" goes to the one plug-in that has NAME, by name or display name. In a
// chain of one every setting goes to its plug-in, so that errors about the value or the name
// are the parameter table's own.
#pragma once

#include "headless/core/ParameterTable.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ffglhost {

struct RoutedSetting {
    std::size_t plugin = 0;  // from 0
    std::string setting;     // "NAME=VALUE", the position taken off
};

// tables and names: one per plug-in, in the chain's order. False and an error for a position
// past the chain, a name no plug-in has, or a name several have (the error says how to choose).
bool routeSetting(const std::vector<const headless::ParameterTable*>& tables, const std::vector<std::string>& names,
                  const std::string& setting, RoutedSetting& routed, std::string& error);

// "2:Mix=0.5" for the second plug-in of a chain longer than one, "Mix=0.5" otherwise.
std::string addressedSetting(std::size_t plugin, std::size_t chainLength, const std::string& setting);

}  // namespace ffglhost
