#include "headless/core/ShortestNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace headless {
namespace {

// The fewest significant digits (up to maxDigits) whose text reads back as value.
template <typename Number, typename Read>
std::string shortest(Number value, int maxDigits, Read readBack) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char text[40];
    int digits = 1;
    for (; digits < maxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (readBack(text) == value) break;
    }
    // Whole numbers up to six digits in full, as %g writes them: 100, not 1e+02.
    const int wholeDigits = int(std::floor(std::log10(std::fabs(double(value))))) + 1;
    if (wholeDigits > digits && wholeDigits <= 6) digits = wholeDigits;
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    return text;
}

}  // namespace

std::string shortestNumber(float value) {
    return shortest(value, 9, [](const char* text) { return std::strtof(text, nullptr); });
}

std::string shortestNumber(double value) {
    return shortest(value, 17, [](const char* text) { return std::strtod(text, nullptr); });
}

}  // namespace headless
