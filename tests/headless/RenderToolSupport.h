// Helpers for tests that run ffglhost render / synth as a program: running it, decoding the
// videos it writes, comparing pictures, and an Xvfb server for the GLX backend.
#pragma once

#include "HeadlessTestSupport.h"

#include "headless/media/ImageIO.h"
#include "headless/os/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace headless_tests {

// Lets a test drive ffglhost as a real program and examine what it leaves. runFfglhost() collects
// the exit code and both streams in a ToolRun; decodeVideo() has ffmpeg turn a video back into raw
// frames, which compareChannels() can measure against others. filesIn() gives a sorted listing
// that can be compared before and after a run. XvfbServer starts a display server in its
// constructor, so a test must look at running() before it uses display(); problem() says why there
// is none.
inline const char* passthroughPluginPath() { return VYR_PASSTHROUGH_PLUGIN; }
inline const char* tessivalinePluginPath() { return VYR_TESSIVALINE_PLUGIN; }
inline const char* brokenShaderPluginPath() { return VYR_BROKEN_SHADER_PLUGIN; }
inline const char* glewPluginPath() { return HEADLESS_GLEW_PLUGIN; }
inline const char* sharedGlewPluginPath() { return HEADLESS_SHARED_GLEW_PLUGIN; }
inline const char* allTypesPluginPath() { return HEADLESS_ALL_TYPES_PLUGIN; }

struct ToolRun {
    // Stays -1 when the program could not be started; errors then holds the reason.
    int exitCode = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
    std::string all() const { return output + "\n" + errors; }
};

// A width x height picture of gradientPicture's colours, to save as a tool's input.
inline headless::Image gradientImage(std::uint32_t width, std::uint32_t height) {
    headless::Image image;
    image.width = width;
    image.height = height;
    image.rgba = gradientPicture(width, height);
    return image;
}

inline ToolRun runFfglhost(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> command = {ffglhostPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
    options.environment = environment;
    std::string error;
    ToolRun run;
    auto child = ffglhost::ChildProcess::start(command, options, error);
    if (!child) {
        run.errors = error;
        return run;
    }
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    run.output = child->readAll();
    run.exitCode = child->wait();
    run.errors = child->errorOutput();
    return run;
}

// Every frame of a video as RGBA (top-down, as ffmpeg gives them).
inline std::vector<std::vector<std::uint8_t>> decodeVideo(const std::string& path, std::uint32_t width,
                                                          std::uint32_t height) {
    std::string error;
    auto ffmpeg = ffglhost::ChildProcess::start(
        {"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
        ffglhost::readingItsOutput(), error);
    std::vector<std::vector<std::uint8_t>> frames;
    if (!ffmpeg) return frames;
    // One whole frame per read, 57600 bytes at 160x90. The size must match the video, as ffmpeg is
    // not asked to scale; a wrong one would shift the frame boundaries.
    std::vector<std::uint8_t> frame(std::size_t(width) * height * 4);
    while (ffmpeg->read(frame.data(), frame.size())) frames.push_back(frame);
    ffmpeg->wait();
    return frames;
}

struct PixelDifference {
    double mean = 0.0;
    int largest = 0;
};

// firstChannel and channelCount must stay within the four bytes of a pixel: 0 and 3 compare colour
// alone, 3 and 1 alpha alone.
inline PixelDifference compareChannels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                       int firstChannel = 0, int channelCount = 4) {
    PixelDifference difference;
    // Buffers that cannot be compared get values far above any real difference (255 at most), so a
    // caller's upper limit fails instead of passing on 0.
    if (a.size() != b.size() || a.empty()) {
        difference.mean = 1e9;
        difference.largest = 1 << 20;
        return difference;
    }
    double total = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = firstChannel; c < firstChannel + channelCount; ++c) {
            const int delta = std::abs(int(a[i + c]) - int(b[i + c]));
            total += delta;
            difference.largest = std::max(difference.largest, delta);
            ++count;
        }
    difference.mean = total / double(count);
    return difference;
}

// Files in a folder, for checking that a failed run left nothing behind.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting is what makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// An Xvfb server on a free display number (Xvfb picks it and reports it once it is ready).
// Stopped and reaped when destroyed.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "320x240x24") {
        if (!ffglhost::programAvailable("Xvfb")) {
            problem_ = "Xvfb is not installed (scripts/install-deps.sh installs xvfb)";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            problem_ = "cannot make a pipe";
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Xvfb is told to write to descriptor 3. If the pipe already has that number, dup2
            // would do nothing and the close would shut it.
            if (ready[1] != 3) {
                ::dup2(ready[1], 3);
                ::close(ready[1]);
            }
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        pid_ = pid;
        pollfd wait = {ready[0], POLLIN, 0};
        std::string number;
        // Reads a byte at a time up to the newline, so "99" and a newline become display ":99".
        // The 15 s limit starts again for each byte. If Xvfb exits early, read() returns 0 and the
        // loop ends at once, because the parent has closed its own write end.
        while (::poll(&wait, 1, 15000) > 0) {
            char c = 0;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(ready[0]);
        if (number.empty()) {
            problem_ = "Xvfb did not report a display within 15 s";
            stop();
            return;
        }
        display_ = ":" + number;
    }
    ~XvfbServer() { stop(); }
    // A copy would signal and reap the same process a second time.
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }

private:
    void stop() {
        // The guard matters: kill() with -1 would signal every process the user may signal. It
        // also makes a second stop() do nothing.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

}  // namespace headless_tests
