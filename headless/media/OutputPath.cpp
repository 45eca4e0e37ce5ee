/*
 * Turns an output pattern into file names and finds the ones already on disk. findNumberField is
 * the single parser behind validation, naming and the folder scan, so they agree on what a field
 * is. Naming ignores the parser's verdict, so a pattern has to pass validateOutputPattern first.
 * checkOutputFree relies on existingSequenceFiles, which matches names by prefix, digits and
 * suffix and so also finds frames beyond the new render's range.
 */
#include "headless/media/OutputPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ffglhost {
namespace {

// What ends a folder's name in a path: an extension is looked for after the last of these.
#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

// Covers the half-open range from start to end. "out_%04d.png" gives start 4, end 8, width 4 and
// zeroPadded; start stays npos when there is no field.
struct NumberField {
    std::size_t start = std::string::npos;  // the '%'
    std::size_t end = 0;                    // one past the 'd'
    int width = 0;
    bool zeroPadded = false;
};

// Finds the number field; false if a '%' is used any other way or there are two fields.
bool findNumberField(const std::string& pattern, NumberField& field) {
    // A pattern without a field is valid too: the result is true and field is untouched, so
    // callers test field.start.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // Both signs of "%%" are skipped together, or the second would be taken for the start of a
        // field.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        if (field.start != std::string::npos) return false;
        std::size_t at = i + 1;
        NumberField found;
        found.start = i;
        // A leading 0 is the padding flag and not part of the width.
        if (at < pattern.size() && pattern[at] == '0') {
            found.zeroPadded = true;
            ++at;
        }
        while (at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at])))
            found.width = found.width * 10 + (pattern[at++] - '0');
        // The limit of 12 also keeps the formatted number well inside formatNumber's 32 bytes.
        if (at >= pattern.size() || pattern[at] != 'd' || found.width > 12) return false;
        found.end = at + 1;
        field = found;
        i = at;
    }
    return true;
}

// Each "%%" becomes one '%', so "50%%" gives "50%"; a lone '%' is kept.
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
    // The '*' takes the width from the arguments. It is a minimum: 12345 at width 4 keeps its five
    // digits.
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

// A field is filled in even for a single frame. Without one, frameCount decides: "out.png" with
// frame 3 of 30 gives "out_0003.png", and with a count of 1 stays "out.png".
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
    // A dot before the last separator belongs to a folder: "renders.v2/out" has no extension, so
    // the number goes at the very end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "_" + formatNumber(frameIndex, 4, true) + path.substr(dot);
}

namespace {

// The files in the folder of `prefix` whose paths are prefix, one or more digits, suffix.
void addNumberedFiles(const std::string& prefix, const std::string& suffix, std::vector<std::string>& found) {
    const auto slash = prefix.find_last_of(kFolderSeparators);
    // Keeps the trailing separator, so that folder + name below spells the path as
    // outputPathForFrame does.
    const std::string folder = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string namePrefix = prefix.substr(folder.size());
    std::error_code problem;
    std::filesystem::directory_iterator entries(std::filesystem::u8path(folder.empty() ? "." : folder), problem);
    // A folder that cannot be opened counts as holding no frames.
    if (problem) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().u8string();
        // The length test leaves room for at least one digit and keeps prefix and suffix from
        // overlapping in a short name.
        if (name.size() <= namePrefix.size() + suffix.size() || name.compare(0, namePrefix.size(), namePrefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string number = name.substr(namePrefix.size(), name.size() - namePrefix.size() - suffix.size());
        bool digits = !number.empty();
        for (char c : number) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        // The digit count is not compared with the field's width, so "f_7.png" also counts for
        // "f_%04d.png".
        if (digits) found.push_back(folder + name);
    }
}

}  // namespace

std::vector<std::string> existingSequenceFiles(const std::string& pattern) {
    std::vector<std::string> found;
    NumberField field;
    if (!findNumberField(pattern, field)) return found;
    if (field.start != std::string::npos) {
        addNumberedFiles(unescapePercents(pattern.substr(0, field.start)), unescapePercents(pattern.substr(field.end)),
                         found);
    } else {
        const std::string path = unescapePercents(pattern);
        std::error_code problem;
        if (std::filesystem::exists(std::filesystem::u8path(path), problem)) found.push_back(path);
        // A sequence of several frames without a field: "out.png" -> "out_0000.png"...
        const std::string numbered = outputPathForFrame(pattern, 0, 2);
        // A count of 2 above forces the numbered form. "out_0000.png" has "_0000" at 3, so
        // numberAt is 4, the prefix "out_" and the suffix ".png".
        const std::size_t numberAt = numbered.rfind("_0000") + 1;
        addNumberedFiles(numbered.substr(0, numberAt), numbered.substr(numberAt + 4), found);
    }
    // Folder iteration has no set order. The sort is by text, so "f_10.png" comes before
    // "f_9.png".
    std::sort(found.begin(), found.end());
    return found;
}

bool checkOutputFree(const std::string& what, const std::string& path, bool sequence, bool overwrite,
                     std::string& error) {
    // With overwrite on, the disk is not looked at.
    if (overwrite) return true;
    if (!sequence) {
        std::error_code problem;
        if (!std::filesystem::exists(std::filesystem::u8path(path), problem)) return true;
        error = what + " " + path + " exists; give -y (--overwrite) to replace it";
        return false;
    }
    const std::vector<std::string> frames = existingSequenceFiles(path);
    if (frames.empty()) return true;
    // The only match is the unnumbered file itself, so the message need not speak of a sequence.
    if (frames.size() == 1 && frames.front() == unescapePercents(path)) {
        error = what + " " + frames.front() + " exists; give -y (--overwrite) to replace it";
        return false;
    }
    error = what + " " + path + " would replace " +
            (frames.size() == 1 ? "1 file there already (" + frames.front() + ")"
                                : std::to_string(frames.size()) + " files there already (" + frames.front() + " .. " +
                                      frames.back() + ")") +
            "; give -y (--overwrite) to replace the whole sequence";
    return false;
}

// "clip_%04d.png" has the stem "clip_%04d", is cut to "clip_" and ends as "clip". Trailing
// separators are dropped only after such a cut; "clip_.mov" stays "clip_".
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
