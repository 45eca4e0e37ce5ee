// Suggestions for a mistyped name, as git makes them: the valid names nearest to it, when one
// is near enough to be what was meant. Nearness is the number of letters inserted, deleted,
// replaced or swapped with their neighbour, whatever their case; a name that starts with what
// was typed (three letters at least) is near too.
#pragma once

#include <string>
#include <vector>

namespace headless {

// The valid names at the smallest distance from `typed`, if that is small enough: at most a
// third of the typed name's length, and at least 1 (2 from six letters on). Several when they
// tie; none when no name is near.
std::vector<std::string> nearestNames(const std::string& typed, const std::vector<std::string>& valid);

// "did you mean "Threshold"?", "did you mean "Mode" or "Mood"?"; "" when no name is near.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& valid);

}  // namespace headless
