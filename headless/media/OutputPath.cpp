#include "headless/media/OutputPath.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace ffglhost {
namespace {

// What ends a folder's name in a path: an extension is looked for after the last of these.
#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

struct NumberField {
    std::size_t start = std::string::npos;  // the '%'
    std::size_t end = 0;                    // one past the 'd'
    int width = 0;
    bool zeroPadded = false;
};

// Finds the number field; false if a '%' is used any other way or there are two fields.
bool findNumberField(const std::string& pattern, NumberField& field) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        if (field.start != std::string::npos) return false;
        std::size_t at = i + 1;
        NumberField found;
        found.start = i;
        if (at < pattern.size() && pattern[at] == '0') {
            found.zeroPadded = true;
            ++at;
        }
        while (at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at])))
            found.width = found.width * 10 + (pattern[at++] - '0');
        if (at >= pattern.size() || pattern[at] != 'd' || found.width > 12) return false;
        found.end = at + 1;
        field = found;
        i = at;
    }
    return true;
}

std::string unescapePercents(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return result;
}

std::string formatNumber(std::uint32_t number, int width, bool zeroPadded) {
    char text[32];
    std::snprintf(text, sizeof text, zeroPadded ? "%0*u" : "%*u", width, number);
    return text;
}

}  // namespace

bool validateOutputPattern(const std::string& pattern, std::string& error) {
    NumberField field;
    if (pattern.empty()) {
        error = "no output path given";
        return false;
    }
    if (!findNumberField(pattern, field)) {
        error = "output \"" + pattern + "\" may hold one frame-number field such as %d or %04d, and '%%' for a percent sign";
        return false;
    }
    return true;
}

std::string outputPathForFrame(const std::string& pattern, std::uint32_t frameIndex, std::uint32_t frameCount) {
    NumberField field;
    findNumberField(pattern, field);
    if (field.start != std::string::npos)
        return unescapePercents(pattern.substr(0, field.start)) + formatNumber(frameIndex, field.width, field.zeroPadded) +
               unescapePercents(pattern.substr(field.end));
    const std::string path = unescapePercents(pattern);
    if (frameCount <= 1) return path;
    const auto slash = path.find_last_of(kFolderSeparators);
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "_" + formatNumber(frameIndex, 4, true) + path.substr(dot);
}

std::string clipStem(const std::string& path) {
    std::string stem = std::filesystem::u8path(path).stem().u8string();
    const auto percent = stem.find('%');
    if (percent != std::string::npos) {
        stem = stem.substr(0, percent);
        while (!stem.empty() && (stem.back() == '_' || stem.back() == '-' || stem.back() == '.')) stem.pop_back();
    }
    return stem;
}

}  // namespace ffglhost
