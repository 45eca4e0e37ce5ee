// Numbers in messages, one way everywhere: the shortest text that reads back as the same
// value (0, 0.5, 0.02, 1e-06, 29.97003), in %g's style. A float reads back as the same float,
// a double (a frame rate, a tempo as typed) as the same double.
#pragma once

#include <string>

namespace headless {

std::string shortestNumber(float value);
std::string shortestNumber(double value);

}  // namespace headless
