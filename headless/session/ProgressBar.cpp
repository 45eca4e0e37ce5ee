/*
 * Keeps one terminal line up to date, redrawing it at limited intervals. update() takes its text
 * from the static render(), which uses no object state, and drawn_ remembers whether a line is on
 * screen. finish(), also run by the destructor, erases that line once and then does nothing until
 * the next drawing.
 */
#include "headless/session/ProgressBar.h"

#include "headless/os/SystemFiles.h"

#include <cstdio>

namespace ffglhost {
namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes 60 and prints "1m00s", not "60s"; 3725
    // prints "1h02m".
    const long whole = long(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%ldm%02lds", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lds", whole);
    return text;
}

}  // namespace

// lastDrawn_ starts one interval in the past so that the first update() draws at once. It is
// computed from start_, which must therefore stay declared before it.
ProgressBar::ProgressBar(std::string label, std::optional<std::uint64_t> total, bool quiet)
    : label_(std::move(label)), total_(total), visible_(!quiet && standardErrorIsTerminal()),
      start_(std::chrono::steady_clock::now()), lastDrawn_(start_ - kRedrawInterval) {}

ProgressBar::~ProgressBar() {
    finish();
}

std::string ProgressBar::render(std::optional<std::uint64_t> total, std::uint64_t done, double seconds, int barWidth) {
    std::string line;
    const double rate = seconds > 0.0 ? double(done) / seconds : 0.0;
    char numbers[96];
    if (total && *total > 0) {
        // Capped so that a count beyond the total neither overfills the bar nor wraps the unsigned
        // subtraction for the time left.
        const std::uint64_t shown = done < *total ? done : *total;
        const int filled = int(double(shown) / double(*total) * barWidth + 0.5);
        line = "[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(barWidth - filled), '-') + "] ";
        std::snprintf(numbers, sizeof numbers, "%llu/%llu frames  %.1f fps", (unsigned long long)done,
                      (unsigned long long)*total, rate);
        line += numbers;
        if (rate > 0.0) line += "  " + duration(double(*total - shown) / rate) + " left";
    } else {
        std::snprintf(numbers, sizeof numbers, "%llu frames  %.1f fps", (unsigned long long)done, rate);
        line = numbers;
    }
    return line;
}

void ProgressBar::update(std::uint64_t framesDone) {
    if (!visible_) return;
    const auto now = std::chrono::steady_clock::now();
    // The last frame is drawn even within the interval, so the bar reaches its end.
    if (now - lastDrawn_ < kRedrawInterval && !(total_ && framesDone >= *total_)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%s %s", label_.c_str(), render(total_, framesDone, seconds, kBarWidth).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace ffglhost
