// Ctrl-Break at the moments a render to a PNG sequence can be in, on Windows (run under Wine,
// which has no ffmpeg, hence sequences only): the fixture plug-in (fixtures/BlockingPlugin.cpp)
// stops where it is told and creates a file to say so; the test sends Ctrl-Break to
// ffglhost.exe's process group (ChildProcess::interrupt), then lets the plug-in go on. Every
// run must end with the "interrupted" line and exit code 130, and leave the output folder as it
// was: no new file, the frames of an earlier render under -y unchanged.
#include "HeadlessTestSupport.h"

#include "headless/media/ImageIO.h"
#include "headless/os/ChildProcess.h"

#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace headless_tests;

namespace {

inline const char* blockingPluginPath() {
    static const std::string path = besideThisProgram(HEADLESS_BLOCKING_PLUGIN);
    return path.c_str();
}

struct BreakCase {
    const char* name;
    bool chain;          // the blocking plug-in, then the test plug-in
    bool earlierOutput;  // an earlier render's frames are there, and -y is given
    const char* blockAt;
    int breaks;          // Ctrl-Break events sent one after the other
};

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        contents[entry.path().filename().u8string()] = bytes.str();
    }
    return contents;
}

bool appears(const std::string& path) {
    for (int waited = 0; waited < 60000; ++waited) {
        if (std::filesystem::exists(std::filesystem::u8path(path))) return true;
        ::Sleep(1);
    }
    return false;
}

// Ctrl-Break travels through a console the sender shares with ffglhost.exe, which inherits
// this program's: a program run without one (as under ctest) makes one of its own first.
// Where no console control event arrives at all (Wine's consoles without a terminal, so far),
// the cases are skipped, saying so, rather than passed on the fallback that ends the process.
HANDLE breakArrived = nullptr;

BOOL WINAPI onBreak(DWORD event) {
    if (event != CTRL_BREAK_EVENT) return FALSE;
    ::SetEvent(breakArrived);
    return TRUE;
}

bool consoleEventsArrive() {
    breakArrived = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onBreak, TRUE);
    const bool arrived = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) &&
                         ::WaitForSingleObject(breakArrived, 5000) == WAIT_OBJECT_0;
    ::SetConsoleCtrlHandler(onBreak, FALSE);
    ::CloseHandle(breakArrived);
    return arrived;
}

class ConsoleBreakTest : public ::testing::TestWithParam<BreakCase> {
protected:
    static void SetUpTestSuite() {
        if (!::GetConsoleWindow()) ::AllocConsole();
        deliverable_ = consoleEventsArrive();
    }
    void SetUp() override {
        if (!deliverable_)
            GTEST_SKIP() << "no console control event arrives here (GenerateConsoleCtrlEvent reaches not even this "
                            "process), so none can reach ffglhost.exe";
    }
    static bool deliverable_;
};

bool ConsoleBreakTest::deliverable_ = false;

TEST_P(ConsoleBreakTest, StopsWithTheLineAndLeavesTheFolderAsItWas) {
    const BreakCase& test = GetParam();
    ScratchFolder folder;
    headless::Image picture;
    picture.width = 16;
    picture.height = 8;
    picture.rgba = gradientPicture(16, 8);
    std::string error;
    ASSERT_TRUE(headless::savePng(folder.file("in.png"), picture, error)) << error;
    std::filesystem::create_directories(folder.path() / "out");
    const std::string output = folder.file("out/frame_%04d.png");
    if (test.earlierOutput) {
        auto earlier = ffglhost::ChildProcess::start(
            {ffglhostPath(), "render", testPluginPath(), "-i", folder.file("in.png"), "-o", output, "-n", "3", "-q"},
            ffglhost::readingItsOutput(), error);
        ASSERT_TRUE(earlier) << error;
        earlier->readAll();
        ASSERT_EQ(earlier->wait(), 0) << earlier->errorOutput();
    }
    const auto before = folderContents(folder.path() / "out");

    std::vector<std::string> command = {ffglhostPath(), "render", blockingPluginPath()};
    if (test.chain) command.push_back(testPluginPath());
    command.insert(command.end(), {"-i", folder.file("in.png"), "-o", output, "-n", "4", "-q"});
    if (test.earlierOutput) command.push_back("-y");
    ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
    options.environment = {{"HEADLESS_BLOCK_AT", test.blockAt},
                           {"HEADLESS_BLOCK_REACHED", folder.file("reached")},
                           {"HEADLESS_BLOCK_RELEASE", folder.file("release")}};
    auto render = ffglhost::ChildProcess::start(command, options, error);
    ASSERT_TRUE(render) << error;
    ASSERT_TRUE(appears(folder.file("reached"))) << render->errorOutput();
    for (int i = 0; i < test.breaks; ++i) render->interrupt();
    if (test.breaks == 1) std::ofstream(std::filesystem::u8path(folder.file("release"))) << "go";
    render->readAll();
    const int exitCode = render->wait();
    const std::string errors = render->errorOutput();
    EXPECT_EQ(exitCode, 130) << errors;
    EXPECT_NE(errors.find("ffglhost: interrupted"), std::string::npos)
        << "no interrupted line: the Ctrl-Break did not reach ffglhost.exe (" << errors << ")";
    EXPECT_EQ(folderContents(folder.path() / "out"), before) << errors;
}

const BreakCase kBreaks[] = {
    {"StartUp", false, false, "instantiate", 1},
    {"MidChain", true, false, "frame:2", 1},
    {"LastFrame", false, false, "frame:3", 1},
    {"Twice", true, false, "frame:1", 2},
    {"Replacing", false, true, "frame:2", 1},
};

INSTANTIATE_TEST_SUITE_P(Moments, ConsoleBreakTest, ::testing::ValuesIn(kBreaks),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

}  // namespace
