// Interrupts at the moments a render can be in, reached for certain rather than by waiting:
// a fixture plug-in (fixtures/BlockingPlugin.cpp) stops where it is told and says so through
// a named pipe, and for the moment ffmpeg finishes a video, an ffmpeg stand-in first on PATH
// runs the real one and then stops the same way. ffglhost runs as the leader of a process group
// of its own, as a shell runs a job, and the signal goes to the whole group, as a terminal's
// Ctrl-C does. Every run must end with the "interrupted" line and the exit status of the
// signal (130 for SIGINT, 143 for SIGTERM), and leave the output folder as it was: no new file,
// hidden or not, and the files of an earlier render under -y unchanged.
#include "RenderToolSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

using namespace headless_tests;

namespace {

const char* blockingPluginPath() { return HEADLESS_BLOCKING_PLUGIN; }

struct InterruptCase {
    const char* name;
    const char* output;       // in the output folder
    bool chain;               // the blocking plug-in, then the pass-through
    bool videoInput;          // a clip (decoded by an ffmpeg child) rather than a picture
    bool earlierOutput;       // an earlier render's output is there, and -y is given
    const char* blockAt;      // HEADLESS_BLOCK_AT; "encoder" for the ffmpeg stand-in
    std::vector<int> signals;  // sent one after the other to the process group
};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& name : filesIn(folder)) contents[name] = readFile((folder / name).string());
    return contents;
}

// Whether a signal is still pending for the process (sent and not yet handled).
bool signalPending(pid_t pid, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ull << (signalNumber - 1))) return true;
        }
    return false;
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        if (!ffglhost::programAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
        std::string error;
        ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(32, 18), error)) << error;
        std::filesystem::create_directories(folder_.path() / "out");
        for (const char* pipe : {"reached", "release"}) ASSERT_EQ(::mkfifo(folder_.file(pipe).c_str(), 0600), 0);
    }

    void makeClip() {
        const ToolRun made = runFfglhost({"synth", "-q", "-o", folder_.file("in.mkv"), "--size", "32x18", "--frames", "8"});
        ASSERT_EQ(made.exitCode, 0) << made.all();
    }

    // An "ffmpeg" first on PATH that runs the real one, then stops until released.
    std::string encoderStandIn() {
        const std::filesystem::path bin = folder_.path() / "bin";
        std::filesystem::create_directories(bin);
        const ToolRun which = runFfglhostFree({"sh", "-c", "command -v ffmpeg"});
        std::string real = which.output.substr(0, which.output.find('\n'));
        std::ofstream script(bin / "ffmpeg");
        script << "#!/bin/sh\n" << real << " \"$@\"\nstatus=$?\nprintf r > \"$HEADLESS_BLOCK_REACHED\"\n"
               << "read x < \"$HEADLESS_BLOCK_RELEASE\"\nexit $status\n";
        script.close();
        std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
        return bin.string() + ":" + std::getenv("PATH");
    }

    static ToolRun runFfglhostFree(const std::vector<std::string>& command) {
        std::string error;
        ToolRun run;
        auto child = ffglhost::ChildProcess::start(command, ffglhost::readingItsOutput(), error);
        if (!child) return run;
        run.output = child->readAll();
        run.exitCode = child->wait();
        return run;
    }

    // Starts ffglhost as the leader of a new process group, standard error into a file.
    pid_t launch(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
        std::vector<std::string> argv = {ffglhostPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!environment.count(text.substr(0, text.find('=')))) envp.push_back(text);
        }
        for (const auto& [name, value] : environment) envp.push_back(name + "=" + value);
        std::vector<char*> argvPointers, envpPointers;
        for (auto& text : argv) argvPointers.push_back(text.data());
        for (auto& text : envp) envpPointers.push_back(text.data());
        argvPointers.push_back(nullptr);
        envpPointers.push_back(nullptr);
        const std::string errors = folder_.file("errors.txt");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::dup2(errorFile, 2);
            ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        return pid;
    }

    // Waits (up to a minute) for the byte that says the moment is reached.
    bool waitUntilReached() {
        const int reached = ::open(folder_.file("reached").c_str(), O_RDONLY | O_NONBLOCK);
        if (reached < 0) return false;
        pollfd wait = {reached, POLLIN, 0};
        char byte = 0;
        const bool got = ::poll(&wait, 1, 60000) > 0 && ::read(reached, &byte, 1) == 1;
        ::close(reached);
        return got;
    }

    void release() {
        // Read and write: opening never waits for the other end.
        const int pipe = ::open(folder_.file("release").c_str(), O_RDWR);
        ASSERT_GE(pipe, 0);
        ASSERT_EQ(::write(pipe, "g\n", 2), 2);  // a line, for the ffmpeg stand-in's read
        releaseEnd_ = pipe;  // kept open until the run has ended, so the byte stays readable
    }

    static int exitCodeOf(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

    ScratchFolder folder_;
    int releaseEnd_ = -1;
};

TEST_P(InterruptTest, StopsWithTheLineAndLeavesTheFolderAsItWas) {
    const InterruptCase& test = GetParam();
    const std::filesystem::path out = folder_.path() / "out";
    const std::string output = (out / test.output).string();
    if (test.videoInput) makeClip();
    if (test.earlierOutput) {
        const ToolRun earlier = runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("in.png"), "-o", output, "-n", "3", "-q"});
        ASSERT_EQ(earlier.exitCode, 0) << earlier.all();
    }
    const auto before = folderContents(out);

    std::vector<std::string> arguments = {"--gl", "egl", "render", blockingPluginPath()};
    if (test.chain) arguments.push_back(passthroughPluginPath());
    arguments.insert(arguments.end(), {"-i", folder_.file(test.videoInput ? "in.mkv" : "in.png"), "-o", output,
                                       "-n", "4", "-q"});
    if (test.earlierOutput) arguments.push_back("-y");
    std::map<std::string, std::string> environment = {{"HEADLESS_BLOCK_AT", test.blockAt},
                                                      {"HEADLESS_BLOCK_REACHED", folder_.file("reached")},
                                                      {"HEADLESS_BLOCK_RELEASE", folder_.file("release")}};
    if (std::string(test.blockAt) == "encoder") environment["PATH"] = encoderStandIn();
    const pid_t pid = launch(arguments, environment);
    ASSERT_TRUE(waitUntilReached()) << readFile(folder_.file("errors.txt"));
    for (std::size_t i = 0; i < test.signals.size(); ++i) {
        ASSERT_EQ(::kill(-pid, test.signals[i]), 0);
        // The next one only once this one is handled: two alike pending at once are one.
        while (i + 1 < test.signals.size() && signalPending(pid, test.signals[i])) ::sched_yield();
    }
    if (test.signals.size() == 1) release();
    const int exitCode = exitCodeOf(pid);
    if (releaseEnd_ >= 0) ::close(releaseEnd_);

    const std::string errors = readFile(folder_.file("errors.txt"));
    EXPECT_EQ(exitCode, 128 + test.signals.back()) << errors;
    EXPECT_NE(errors.find("ffglhost: interrupted"), std::string::npos) << errors;
    EXPECT_EQ(folderContents(out), before) << errors;
}

const InterruptCase kInterrupts[] = {
    {"StartUpVideo", "clip.mp4", false, false, false, "instantiate", {SIGINT}},
    {"MidChainVideo", "clip.mp4", true, true, false, "frame:2", {SIGINT}},
    {"EncoderFinishingVideo", "clip.mp4", false, false, false, "encoder", {SIGINT}},
    {"TwiceVideo", "clip.mp4", true, true, false, "frame:1", {SIGINT, SIGINT}},
    {"TerminatedVideo", "clip.mp4", true, false, false, "frame:2", {SIGTERM}},
    {"ReplacingVideo", "clip.mp4", true, false, true, "frame:2", {SIGINT}},
    {"ReplacingVideoTwice", "clip.mp4", true, false, true, "frame:2", {SIGINT, SIGTERM}},
    {"StartUpSequence", "frame_%04d.png", false, false, false, "instantiate", {SIGINT}},
    {"MidChainSequence", "frame_%04d.png", true, false, false, "frame:2", {SIGINT}},
    {"LastFrameSequence", "frame_%04d.png", false, false, false, "frame:3", {SIGINT}},
    {"TwiceSequence", "frame_%04d.png", true, false, false, "frame:2", {SIGINT, SIGINT}},
    {"HungUpSequence", "frame_%04d.png", false, false, false, "frame:1", {SIGHUP}},
    {"ReplacingSequence", "frame_%04d.png", false, false, true, "frame:2", {SIGINT}},
    {"ReplacingSequenceTwice", "frame_%04d.png", true, false, true, "frame:3", {SIGINT, SIGINT}},
};

INSTANTIATE_TEST_SUITE_P(Moments, InterruptTest, ::testing::ValuesIn(kInterrupts),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An encoder that dies without a word: the error says how it ended, and nothing is left.
TEST(EncoderFailure, SaysHowFfmpegEndedWhenItSaidNothing) {
    std::string reason;
    if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
    ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(headless::savePng(folder.file("in.png"), gradientImage(32, 18), error)) << error;
    std::filesystem::create_directories(folder.path() / "bin");
    std::filesystem::create_directories(folder.path() / "out");
    std::ofstream(folder.path() / "bin" / "ffmpeg") << "#!/bin/sh\nkill -9 $$\n";
    std::filesystem::permissions(folder.path() / "bin" / "ffmpeg", std::filesystem::perms::owner_all);
    const ToolRun run = runFfglhost({"--gl", "egl", "render", passthroughPluginPath(), "-i", folder.file("in.png"), "-o",
                                     folder.file("out/clip.mp4"), "-n", "30", "-q"},
                                    {{"PATH", folder.file("bin") + ":" + std::getenv("PATH")}});
    EXPECT_EQ(run.exitCode, 1) << run.all();
    EXPECT_NE(run.errors.find("failed: ffmpeg said nothing and ended with exit status 137 (signal 9: Killed)"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(filesIn(folder.path() / "out").empty()) << run.errors;
}

}  // namespace
