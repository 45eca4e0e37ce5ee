/*
 * Finds the valid names closest to a typed one by edit distance and words them as a question.
 * nearestNames() compares lowercased copies but returns the names as spelled, and tightens its
 * limit as better matches turn up; didYouMean() only formats what it returns.
 */
#include "headless/core/NearestName.h"

#include <algorithm>
#include <cctype>

namespace headless {
namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Insertions, deletions, replacements and swaps of neighbours that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the cost of turning the first i letters of a into the first j of b, so the answer
    // ends up in the last cell.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // A swap of neighbours costs one step: "mdoe" to "mode" is 1, where two replacements
            // would be 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::size_t distanceAllowed(const std::string& typed) {
    // 5 letters allow 1 step, 6 allow 2, 9 allow 3.
    return std::max<std::size_t>(typed.size() >= 6 ? 2 : 1, typed.size() / 3);
}

}  // namespace

std::vector<std::string> nearestNames(const std::string& typed, const std::vector<std::string>& valid) {
    const std::string wanted = lowercase(typed);
    std::size_t best = distanceAllowed(typed);
    std::vector<std::string> nearest;
    for (const std::string& name : valid) {
        const std::string candidate = lowercase(name);
        std::size_t distance = editDistance(wanted, candidate);
        // A prefix counts as at most one step: "thr" is 6 insertions from "threshold" but is
        // treated as 1.
        if (wanted.size() >= 3 && candidate.rfind(wanted, 0) == 0) distance = std::min<std::size_t>(distance, 1);
        if (distance > best) continue;
        // A strictly closer name discards the ties gathered so far.
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (std::find(nearest.begin(), nearest.end(), name) == nearest.end()) nearest.push_back(name);
    }
    return nearest;
}

std::string didYouMean(const std::string& typed, const std::vector<std::string>& valid) {
    const std::vector<std::string> nearest = nearestNames(typed, valid);
    if (nearest.empty()) return "";
    std::string text = "did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
        text += "\"" + nearest[i] + "\"";
    }
    return text + "?";
}

}  // namespace headless
