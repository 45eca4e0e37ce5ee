// Text with the blanks at both ends taken off, as names, values and script lines are read.
#pragma once

#include <string>

namespace headless {

// Spaces and tabs by default; empty when the text is nothing but blanks.
inline std::string trimmed(const std::string& text, const char* blanks = " \t") {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace headless
