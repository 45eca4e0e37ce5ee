/*
 * Keeps one track per setting and works out each track's value for a frame. add offers the setting
 * to the parameter table as a plain value first and reads it as keyframes only when the table
 * refuses. Keyframe times become frame positions at that moment, so the clip's timing must be
 * known before settings are added. valueAt relies on add having sorted the keyframes, and
 * assignmentsAt asks it for each track in the order the settings were added.
 */
#include "headless/session/ParameterSchedule.h"

#include "headless/core/TrimmedText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ffglhost {
namespace {

const char* const kKeyframeForm =
    "keyframes are VALUE:TIME pairs separated by commas, TIME a frame number (12), seconds (5s) or a share of "
    "the clip (50%), e.g. \"Skeleton=0:0,1:5s\"";

// The test of the first character keeps out what strtod would take: signs, leading blanks, "inf"
// and "nan". errno is cleared first because strtod sets it on a range error such as "1e999" but
// does not reset it.
bool parseNonNegative(const std::string& text, double& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

// Always returns at least one piece, an empty one for empty text; add counts on that when it takes
// the first keyframe. "a,,b" gives an empty middle piece, which add then reports as malformed.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        pieces.push_back(headless::trimmed(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

}  // namespace

// At 30 frames per second "5s" is frame 150. In a clip of 101 frames "50%" is frame 50, because
// shares run to the last index, 100, and not to the frame count. In a clip of one frame each share
// is frame 0.
bool parseKeyframeTime(const std::string& text, const ClipTiming& timing, double& frame) {
    if (text.empty()) return false;
    double number = 0.0;
    switch (text.back()) {
        case 's':
            if (!parseNonNegative(text.substr(0, text.size() - 1), number)) return false;
            frame = number * timing.framesPerSecond;
            return true;
        case '%':
            if (!parseNonNegative(text.substr(0, text.size() - 1), number)) return false;
            frame = number / 100.0 * double(timing.frameCount > 1 ? timing.frameCount - 1 : 0);
            return true;
        default:
            // A bare frame number must be whole: "2.5" is refused, while "2.5s" is fine.
            if (!parseNonNegative(text, number) || number != std::floor(number)) return false;
            frame = number;
            return true;
    }
}

bool ParameterSchedule::add(const headless::ParameterTable& table, const std::string& setting,
                            const ClipTiming& timing, std::string& error) {
    Track track;
    // A value the table accepts is never read as keyframes, even if it has a colon in it. When it
    // is refused and does not look like keyframes either, the returns below leave the table's
    // error as it is.
    if (table.resolve(setting, track.constant, error)) {
        tracks_.push_back(std::move(track));
        return true;
    }
    // Not a plain value: keyframes, if it looks like them and the parameter takes numbers.
    const auto equals = setting.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = headless::trimmed(setting.substr(0, equals));
    const std::string value = headless::trimmed(setting.substr(equals + 1));
    const headless::ParameterDescription* parameter = table.find(name);
    if (!parameter || value.find(':') == std::string::npos || headless::takesText(parameter->type)) return false;

    const std::string where = "\"" + setting + "\": ";
    for (const std::string& piece : split(value, ',')) {
        // The last colon splits off the time, so a value may hold colons itself: "A:B:5s" is the
        // value "A:B" at 5 seconds.
        const auto colon = piece.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "malformed keyframe \"" + piece + "\" in " + where + kKeyframeForm;
            return false;
        }
        Keyframe keyframe;
        const std::string timeText = headless::trimmed(piece.substr(colon + 1));
        if (!parseKeyframeTime(timeText, timing, keyframe.frame)) {
            error = "malformed keyframe time \"" + timeText + "\" in " + where + kKeyframeForm;
            return false;
        }
        if (!table.resolve(name, headless::trimmed(piece.substr(0, colon)), keyframe.value, error)) {
            error = "in keyframe \"" + piece + "\" of " + where + error;
            return false;
        }
        track.keyframes.push_back(std::move(keyframe));
    }
    // Keyframes may be written in any order. Those at the same frame keep their written order,
    // which makes a jump possible: with "0:0,1:10,2:10,3:20" the value nears 1 up to frame 10 and
    // is 2 on it.
    std::stable_sort(track.keyframes.begin(), track.keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    // valueAt returns constant up to the first keyframe, so it has to hold that keyframe's value.
    track.constant = track.keyframes.front().value;
    const FFUInt32 type = parameter->type;
    track.interpolates = type != FF_TYPE_OPTION && type != FF_TYPE_BOOLEAN && type != FF_TYPE_EVENT;
    track.rounds = parameter->type == FF_TYPE_INTEGER;
    // The failed try as a plain value may have left its message here.
    error.clear();
    tracks_.push_back(std::move(track));
    return true;
}

headless::ParameterAssignment ParameterSchedule::valueAt(const Track& track, double frame) const {
    const auto& keys = track.keyframes;
    // These two returns leave only frames strictly between the first and last keyframe, so there
    // are at least two keys and the search below stops before the end.
    if (keys.empty() || frame <= keys.front().frame) return track.constant;
    if (frame >= keys.back().frame) return keys.back().value;
    std::size_t next = 1;
    while (keys[next].frame <= frame) ++next;
    const Keyframe& before = keys[next - 1];
    const Keyframe& after = keys[next];
    // Starting from a copy keeps the rest of the earlier keyframe's assignment; only the number is
    // replaced.
    headless::ParameterAssignment value = before.value;
    if (track.interpolates && after.frame > before.frame) {
        // From 0 at frame 0 to 1 at frame 150, frame 30 has the share 0.2 and the value 0.2. An
        // integer going from 0 to 3 over 10 frames is 1.5 at frame 5 and rounds to 2.
        const double share = (frame - before.frame) / (after.frame - before.frame);
        value.value = float(before.value.value + (after.value.value - before.value.value) * share);
        if (track.rounds) value.value = std::round(value.value);
    }
    return value;
}

void ParameterSchedule::assignmentsAt(std::uint64_t frameIndex,
                                      std::vector<headless::ParameterAssignment>& assignments) const {
    assignments.clear();
    for (const Track& track : tracks_) assignments.push_back(valueAt(track, double(frameIndex)));
}

// Keyframed tracks have constant filled in too, so the test has to be on the keyframes.
std::vector<headless::ParameterAssignment> ParameterSchedule::constants() const {
    std::vector<headless::ParameterAssignment> values;
    for (const Track& track : tracks_)
        if (track.keyframes.empty()) values.push_back(track.constant);
    return values;
}

bool ParameterSchedule::hasKeyframes() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& track) { return !track.keyframes.empty(); });
}

}  // namespace ffglhost
