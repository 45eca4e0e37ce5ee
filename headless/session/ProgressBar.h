// A one-line progress bar on standard error: frames done, frames per second and time left.
// Silent when standard error is not a terminal or when asked to be quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ffglhost {

class ProgressBar {
public:
    // total: frames expected (none: unknown, shown without a bar); estimate: the total is a guess.
    ProgressBar(std::string label, std::optional<std::uint64_t> total, bool quiet);
    ~ProgressBar();

    void update(std::uint64_t framesDone);
    // Clears the line (the caller prints its own summary).
    void finish();
    bool visible() const { return visible_; }

    // The text of the line, for tests: "[#####-----] 12/30 frames  8.0 fps  2s left".
    static std::string render(std::optional<std::uint64_t> total, std::uint64_t done, double seconds, int barWidth);

private:
    std::string label_;
    std::optional<std::uint64_t> total_;
    bool visible_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace ffglhost
