/*
 * Splits a size at its first x or X and accepts it only if both halves are plain decimal numbers
 * within the limit.
 */
#include "headless/session/SizeArgument.h"

#include <cctype>
#include <cstdlib>

namespace ffglhost {
namespace {

constexpr unsigned long kLargestSide = 16384;

bool parseSide(const std::string& text, std::uint32_t& side) {
    // Six digits at most cannot overflow strtoul, and the digit test refuses the signs and spaces
    // strtoul would take.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value == 0 || value > kLargestSide) return false;
    side = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

// size is meaningful only on true: "640x0" has already set the width when the height fails.
bool parseSize(const std::string& text, PixelSize& size, std::string& error) {
    const auto separator = text.find_first_of("xX");
    if (separator == std::string::npos || !parseSide(text.substr(0, separator), size.width) ||
        !parseSide(text.substr(separator + 1), size.height)) {
        error = "size \"" + text + "\" is not WIDTHxHEIGHT with each side from 1 to " + std::to_string(kLargestSide) +
                " (e.g. 1920x1080)";
        return false;
    }
    return true;
}

}  // namespace ffglhost
