// ffglhost's system seams (ChildProcess, SystemFiles, CapturedOutput, PendingFile) and the
// UTF-8 file names of ImageIO, on Linux and on Windows alike. The child process is
// fixtures/SeamChild.cpp, built beside this program.
#include "headless/media/ImageIO.h"
#include "headless/os/CapturedOutput.h"
#include "headless/os/ChildProcess.h"
#include "headless/os/InterruptFlag.h"
#include "headless/os/PendingFile.h"
#include "headless/os/SystemFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// u8path reads the text as UTF-8, whatever the system's code page is; a plain path made from a
// narrow string would use the code page and spoil non-ASCII names.
std::wstring wide(const std::string& text) {
    return fs::u8path(text).wstring();
}
#endif

// The child program: beside this one on Windows (a path that Wine also understands), else
// where the build put it.
std::string seamChildPath() {
#ifdef _WIN32
    wchar_t self[MAX_PATH * 4];
    // The returned length leaves out the closing zero, and the string below is built from exactly
    // that many characters.
    const DWORD length = ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    return (fs::path(std::wstring(self, length)).parent_path() / "tool_seam_child.exe").u8string();
#else
    return TOOL_SEAM_CHILD;
#endif
}

// A variable that is unset and one that is empty both come back as an empty string; a test that
// must tell them apart asks the child, which exits with 3 for an unset one.
std::string environmentVariable(const std::string& name) {
#ifdef _WIN32
    // Windows limits a variable to 32767 characters, so with the closing zero any value fits.
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(wide(name).c_str(), value, DWORD(std::size(value)));
    return length ? fs::path(std::wstring(value, length)).u8string() : std::string();
#else
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
#endif
}

// Changes this process's environment, which later children inherit, and replaces an existing
// value. On Windows it bypasses the C runtime's copy, so getenv need not see the change;
// ffglhost's own function of the same name is tested for exactly that.
void setEnvironmentVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

struct ChildRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Starts the child program with the given mode and arguments and collects all it gives back. The
// default options pipe its output only.
ChildRun runChild(const std::vector<std::string>& arguments, ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput()) {
    std::vector<std::string> command = {seamChildPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string error;
    auto child = ffglhost::ChildProcess::start(command, options, error);
    ChildRun run;
    if (!child) {
        // The function returns a value, so it cannot use ASSERT. The failure is recorded and the
        // exit code stays -1, which no caller expects.
        ADD_FAILURE() << error;
        return run;
    }
    // The order matters: the output is drained first, because a child that fills the pipe blocks
    // and the wait would never return.
    run.output = child->readAll();
    run.exitCode = child->wait();
    run.errors = child->errorOutput();
    return run;
}

// Each part must end with a zero: "a\0\0" gives "a" and an empty string, so empty arguments
// survive. Text after the last zero is dropped.
std::vector<std::string> splitAtZeros(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
        parts.push_back(text.substr(start, zero - start));
    return parts;
}

// A fresh folder under the system's temporary folder, deleted afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        // The process number keeps test programs running at the same time apart, and the counter
        // does the same for folders within one program. A leftover from an earlier process with
        // the same number is removed before the folder is made.
        path_ = fs::temp_directory_path() /
                fs::u8path("ffglhost-seams-" + std::to_string(ffglhost::currentProcessNumber()) + "-" +
                           std::to_string(next_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, which a
        // destructor must not let out.
        fs::remove_all(path_, ignored);
    }
    // An empty name gives the folder itself with a trailing separator, which the test for a
    // missing ffmpeg puts on the PATH.
    std::string file(const std::string& name) const { return (path_ / fs::u8path(name)).u8string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename().u8string());
        // Directory iteration has no fixed order, so the names are sorted to make comparisons
        // repeatable.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    static inline int next_ = 0;
    fs::path path_;
};

void writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as they are on Windows. The stream closes on return, so the file
    // is complete before the caller moves or reads it.
    std::ofstream out(fs::u8path(path), std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as an empty string, so callers compare against contents that
// are not empty.
std::string readText(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SystemSeams : public ::testing::Test {
protected:
    // A write to a child that has ended must fail rather than end this process (SIGPIPE).
    static void SetUpTestSuite() { ffglhost::watchForInterrupts(); }
};

TEST_F(SystemSeams, ArgumentsReachTheChildExactly) {
    // Windows passes one command line, which the child splits again. Backslashes count there only
    // before a quote: the two before the quote in this list have to be sent as five, then the
    // quote. A trailing backslash in an argument with spaces has to be doubled, or it would escape
    // the closing quote. An empty argument vanishes unless it is quoted.
    const std::vector<std::string> arguments = {
        "plain",
        "two words",
        "",
        "a \"quoted\" word",
        "\"",
        "trailing backslash\\",
        "back\\slash",
        "two before a quote\\\\\"",
        "C:\\Program Files\\folder\\",
        "tab\there\nand a line",
        "shell & | < > ^ % $HOME %PATH% ; ` * ?",
        "ünïcødé ✓ 日本語 файл",
    };
    std::vector<std::string> command = {"arguments"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ChildRun run = runChild(command);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // A zero byte cannot occur inside an argument, so the child can use it as a separator even for
    // arguments with line ends.
    EXPECT_EQ(splitAtZeros(run.output), arguments);
}

TEST_F(SystemSeams, PipesCarryBytesBothWaysUnchanged) {
    // Line ends, Ctrl-Z and zero bytes would be changed or cut short by a text-mode pipe.
    constexpr std::size_t kRowBytes = 1000;
    constexpr std::size_t kRows = 3000;  // larger than any pipe's buffer
    std::vector<std::uint8_t> rows(kRowBytes * kRows);
    // Six bytes repeat: four that text mode could alter, then two letters that move on by one in
    // each group, up to six, so the whole pattern repeats after 42 bytes. A row of 1000 bytes
    // leaves 34 over, so neighbouring rows differ and a swap of the two would show.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t("\r\n\x1a\0ab"[i % 6] + (i / 6 % 7) * (i % 6 > 3));
    std::string error;
    ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
    options.pipeInput = true;
    auto child = ffglhost::ChildProcess::start({seamChildPath(), "copy"}, options, error);
    ASSERT_TRUE(child) << error;
    bool written = false;
    // Writing needs its own thread. The child copies as it reads, so with three million bytes it
    // would block on its full output while this side blocked on its full input.
    std::thread feeder([&] {
        written = child->writeRowsReversed(rows.data(), kRowBytes, kRows);
        // Without this the child would go on waiting for input, and neither the read past the end
        // nor the wait below would finish.
        child->closeInput();
    });
    std::vector<std::uint8_t> back(rows.size());
    // It starts as true, so the check passes only if the read really sets it to false.
    bool endedPartWay = true;
    const bool read = child->readRowsReversed(back.data(), kRowBytes, kRows, &endedPartWay);
    // The join makes `written` safe to read here, and it must come before the thread object is
    // destroyed.
    feeder.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(read);
    EXPECT_FALSE(endedPartWay);
    EXPECT_TRUE(back == rows) << "the rows went out reversed and came back reversed again";
    std::uint8_t extra = 0;
    // One more read finds the end of the output. That is reported as false, but not as an end part
    // way, since no row was cut short.
    EXPECT_FALSE(child->read(&extra, 1, &endedPartWay));
    EXPECT_FALSE(endedPartWay);
    EXPECT_EQ(child->wait(), 0) << child->errorOutput();
}

TEST_F(SystemSeams, OurEndsOfPipesStayWithUs) {
    // A second child started while the first one's input is open must not hold a copy of our
    // end of it: the first would never see the end of its input, and never end. (Wine 8 ignores
    // PROC_THREAD_ATTRIBUTE_HANDLE_LIST, so there this checks that our ends are not inheritable.)
    std::string error;
    ffglhost::ChildProcessOptions both = ffglhost::readingItsOutput();
    both.pipeInput = true;
    auto first = ffglhost::ChildProcess::start({seamChildPath(), "copy"}, both, error);
    ASSERT_TRUE(first) << error;
    auto second = ffglhost::ChildProcess::start({seamChildPath(), "copy"}, ffglhost::feedingItsInput(), error);
    ASSERT_TRUE(second) << error;
    // Three bytes fit in the pipe, so no feeding thread is needed here.
    EXPECT_TRUE(first->write("abc", 3));
    first->closeInput();
    // The second child is still waiting for input at this point. If it held a copy of the first
    // one's input, the first would see no end and this read would hang. For that reason the second
    // is closed only after the first has ended.
    EXPECT_EQ(first->readAll(), "abc");
    EXPECT_EQ(first->wait(), 0);
    second->closeInput();
    EXPECT_EQ(second->wait(), 0);
}

TEST_F(SystemSeams, ExitCodesAndStandardErrorComeBack) {
    // 200 is above 127, so a code passed through a signed byte would come back as -56. The mark in
    // the failure message checks that standard error is kept as UTF-8.
    const struct {
        const char* name;
        int exitCode;
        std::string message;
    } cases[] = {
        {"success with a message", 0, "all is well"},
        {"failure", 1, "Error: it went wrong ✗"},
        {"large code", 200, "code two hundred"},
    };
    for (const auto& c : cases) {
        const ChildRun run = runChild({"fail", std::to_string(c.exitCode), c.message});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.errors, c.message) << c.name;
        EXPECT_EQ(run.output, "") << c.name;
    }
}

TEST_F(SystemSeams, ChattyStandardErrorNeverBlocksTheChild) {
    constexpr long kBytes = 4 << 20;  // far more than a pipe holds: nobody reads it meanwhile
    std::string error;
    auto child = ffglhost::ChildProcess::start({seamChildPath(), "chatter", std::to_string(kBytes)}, {}, error);
    ASSERT_TRUE(child) << error;
    // The wait comes before the error text is asked for, the reverse of reading first: the child
    // must be able to write all 4194304 bytes and exit with no help from the caller.
    EXPECT_EQ(child->wait(), 0);
    EXPECT_EQ(child->errorOutput(), std::string(kBytes, 'x'));
}

TEST_F(SystemSeams, EnvironmentAdditionsGoOnTopOfOurs) {
    // Set before the child starts, one variable to be inherited untouched and one to be replaced,
    // so both sides of the merge are seen.
    setEnvironmentVariable("FFGLHOST_SEAM_KEPT", "ours ✓");
    setEnvironmentVariable("FFGLHOST_SEAM_REPLACED", "ours");
    ffglhost::ChildProcessOptions options = ffglhost::readingItsOutput();
    options.environment = {{"FFGLHOST_SEAM_ADDED", "värde = 1; ✓"}, {"FFGLHOST_SEAM_REPLACED", "theirs"}};
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"FFGLHOST_SEAM_KEPT", "ours ✓"},
        {"FFGLHOST_SEAM_ADDED", "värde = 1; ✓"},
        {"FFGLHOST_SEAM_REPLACED", "theirs"},
    };
    for (const auto& c : cases) {
        const ChildRun run = runChild({"environment", c.name}, options);
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.output, c.expected) << c.name;
    }
    // Run without the options, the child reports the variable as unset with exit code 3, so the
    // addition was never written into this process's environment.
    EXPECT_EQ(runChild({"environment", "FFGLHOST_SEAM_ADDED"}).exitCode, 3) << "the additions are the child's only";
#ifdef _WIN32
    // Windows compares variable names without case: an addition replaces ours in any spelling.
    options.environment = {{"ffglhost_seam_replaced", "lower case"}};
    const ChildRun run = runChild({"environment", "FFGLHOST_SEAM_REPLACED"}, options);
    EXPECT_EQ(run.output, "lower case");
#endif
}

// What render does before it loads a plug-in: the variable it sets is seen by the C runtime's
// getenv, which a plug-in reads, by the process's own environment, and by a child.
TEST_F(SystemSeams, AVariableWeSetReachesGetenvTheProcessAndChildren) {
    const std::string name = "FFGLHOST_SEAM_SET";
    // The qualified name matters: this calls the function under test, not the helper of the same
    // name above.
    ASSERT_TRUE(ffglhost::setEnvironmentVariable(name, "on 1"));
    const char* seen = std::getenv(name.c_str());
    // This must be fatal, because building a string from a null pointer on the next line is
    // undefined.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::string(seen), "on 1");
    EXPECT_EQ(environmentVariable(name), "on 1");
    const ChildRun run = runChild({"environment", name});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "on 1");
}

TEST_F(SystemSeams, ProgramsAreFoundOnThePath) {
    const std::string folder = fs::u8path(seamChildPath()).parent_path().u8string();
    const std::string savedPath = environmentVariable("PATH");
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    // Checked first, since a copy already on the PATH would make the later success prove nothing.
    EXPECT_FALSE(ffglhost::programAvailable("tool_seam_child"));
    // The folder is put in front and the rest is kept, so other programs can still be found.
    setEnvironmentVariable("PATH", folder + separator + savedPath);
    EXPECT_TRUE(ffglhost::programAvailable("tool_seam_child"));
    std::string error;
    auto child = ffglhost::ChildProcess::start({"tool_seam_child", "arguments", "found"}, ffglhost::readingItsOutput(), error);
    // Restored before the ASSERT, which leaves the function on failure and would pass the changed
    // PATH on to later tests. The child has already been looked up by then.
    setEnvironmentVariable("PATH", savedPath);
    ASSERT_TRUE(child) << error;
    // Six characters take in the literal's closing zero, because the child ends each argument with
    // one.
    EXPECT_EQ(child->readAll(), std::string("found", 6));
    EXPECT_EQ(child->wait(), 0);
}

TEST_F(SystemSeams, AMissingProgramIsNamedInTheError) {
    EXPECT_FALSE(ffglhost::programAvailable("ffglhost-no-such-program"));
    std::string error;
    auto child = ffglhost::ChildProcess::start({"ffglhost-no-such-program", "x"}, {}, error);
    EXPECT_FALSE(child);
    EXPECT_NE(error.find("cannot run ffglhost-no-such-program"), std::string::npos) << error;

    // ffmpeg missing from the PATH: video needs it, and the error says so.
    ScratchFolder emptyFolder;
    const std::string savedPath = environmentVariable("PATH");
    // An empty folder rather than an empty PATH, so that there is a place to search and nothing in
    // it.
    setEnvironmentVariable("PATH", emptyFolder.file(""));
    const bool available = ffglhost::programAvailable("ffmpeg");
    child = ffglhost::ChildProcess::start({"ffmpeg", "-version"}, {}, error);
    // Both answers are stored and the PATH put back before anything is checked.
    setEnvironmentVariable("PATH", savedPath);
    EXPECT_FALSE(available);
    EXPECT_FALSE(child);
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with these words.
    EXPECT_EQ(error.rfind("cannot run ffmpeg: ", 0), 0u) << error;
#ifdef _WIN32
    EXPECT_NE(error.find("ffmpeg.exe was not found on the PATH"), std::string::npos) << error;
    EXPECT_NE(error.find("pictures and numbered PNG sequences work without them"), std::string::npos) << error;
#endif
}

TEST_F(SystemSeams, WritingToAnEndedChildFails) {
    std::string error;
    auto child = ffglhost::ChildProcess::start({seamChildPath(), "fail", "0", "gone"}, ffglhost::feedingItsInput(), error);
    ASSERT_TRUE(child) << error;
    // Waiting first makes sure that the child is gone, so the writes below cannot slip into the
    // pipe of one that is still running.
    EXPECT_EQ(child->wait(), 0);
    const std::vector<std::uint8_t> bytes(1 << 20, 7);
    EXPECT_FALSE(child->write(bytes.data(), bytes.size()));
    // 1024 rows of 1024 bytes are the same 1048576 bytes, so the buffer is used exactly to its end
    // by the second way of writing.
    EXPECT_FALSE(child->writeRowsReversed(bytes.data(), 1024, 1024));
}

TEST_F(SystemSeams, KillAndInterruptEndAWaitingChild) {
    // Each way of ending gets a child of its own, since the first one has already ended when the
    // second is tried.
    for (const bool interrupt : {false, true}) {
        std::string error;
        auto child = ffglhost::ChildProcess::start({seamChildPath(), "copy"}, ffglhost::feedingItsInput(), error);
        ASSERT_TRUE(child) << error;
        // The child waits for input that never comes.
        if (interrupt) {
            child->interrupt();
            const int code = child->wait();
#ifdef _WIN32
            // Ctrl-Break ends a program without a handler of its own with STATUS_CONTROL_C_EXIT;
            // without a console to carry the event, interrupt() terminates it with 130. Wine 8
            // does not deliver the event to another process group, console or not, so under
            // Wine this is always the second case.
            EXPECT_TRUE(code == int(0xC000013A) || code == 130) << code;
#else
            EXPECT_EQ(code, 130);
#endif
        } else {
            child->kill();
            // The codes follow the shell's convention of 128 plus the signal number: 137 for
            // SIGKILL (9), and 130 for SIGINT (2).
            EXPECT_EQ(child->wait(), 137);
        }
    }
}

TEST_F(SystemSeams, ReplaceFileMovesOverAnExistingFile) {
    const struct {
        const char* name;
        std::string from;
        std::string to;
        bool targetExists;
    } cases[] = {
        {"plain names, new target", "from.txt", "to.txt", false},
        {"plain names, existing target", "from.txt", "to.txt", true},
        {"non-ASCII names, existing target", "résumé ✓.partial", "日本語 файл ü.txt", true},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        writeText(folder.file(c.from), "new contents");
        // The old text is longer on purpose: writing over it without cutting it short would leave
        // its tail behind.
        if (c.targetExists) writeText(folder.file(c.to), "old contents, longer than the new");
        std::string reason;
        ASSERT_TRUE(ffglhost::replaceFile(folder.file(c.from), folder.file(c.to), reason)) << c.name << ": " << reason;
        // A single name left shows that the file was moved and not copied.
        EXPECT_EQ(folder.names(), std::vector<std::string>{c.to}) << c.name;
        EXPECT_EQ(readText(folder.file(c.to)), "new contents") << c.name;
    }
    ScratchFolder folder;
    std::string reason;
    // A missing source must fail with a reason and must not create the target.
    EXPECT_FALSE(ffglhost::replaceFile(folder.file("missing ✓"), folder.file("target"), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(SystemSeams, PendingFilesWithNonAsciiNamesCommitAndDiscard) {
    ScratchFolder folder;
    const std::string target = folder.file("Ausgabe ü ✓.csv");
    writeText(target, "old");
    {
        ffglhost::PendingFile file(target);
        // The temporary file has to be in the target's folder, because a rename works only within
        // one file system.
        EXPECT_EQ(fs::u8path(file.temporaryPath()).parent_path(), fs::u8path(target).parent_path());
        writeText(file.temporaryPath(), "new");
        std::string error;
        // The object is destroyed just after this, so the checks below also show that its
        // destructor leaves a committed file alone.
        ASSERT_TRUE(file.commit(error)) << error;
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Ausgabe ü ✓.csv"});
    EXPECT_EQ(readText(target), "new");
    {
        ffglhost::PendingFile file(folder.file("verworfen ✗.csv"));
        writeText(file.temporaryPath(), "unfinished");
        // The two are the committed file from before and this one's temporary file.
        EXPECT_EQ(folder.names().size(), 2u);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Ausgabe ü ✓.csv"}) << "discarded on destruction";
}

TEST_F(SystemSeams, PicturesWithNonAsciiNamesRoundTrip) {
    ScratchFolder folder;
    const std::string path = folder.file("Bild ü ✓ 日本.png");
    headless::Image picture;
    picture.width = 3;
    picture.height = 2;
    // Six pixels of four bytes. The one with alpha 0 keeps the colour 10, 11, 12, which would be
    // lost if colours were multiplied by alpha on the way.
    picture.rgba = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128, 10, 11, 12, 0, 13, 14, 15, 255, 16, 17, 18, 255};
    std::string error;
    ASSERT_TRUE(headless::savePng(path, picture, error)) << error;
    headless::Image back;
    ASSERT_TRUE(headless::loadImage(path, back, error)) << error;
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.rgba, picture.rgba);
}

TEST_F(SystemSeams, CapturedOutputCatchesBothStreamsAtEveryLevel) {
    std::string text;
    {
        ffglhost::CapturedOutput captured;
        // Standard output is buffered when it is a file: each write is flushed to keep the order.
        std::printf("printf %d\n", 1);
        std::fflush(stdout);
        std::fprintf(stderr, "fprintf stderr ✓\n");
        std::cout << "cout line\n" << std::flush;
        std::fflush(stdout);
        std::cerr << "cerr line\n";
        // Below the C library, as a plug-in with a C runtime of its own writes.
#ifdef _WIN32
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "handle output\n", 14, &written, nullptr);
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "handle error\n", 13, &written, nullptr);
#else
        // These go straight to descriptors 1 and 2, so a capture that replaced only the C or C++
        // streams would miss them.
        EXPECT_EQ(::write(1, "handle output\n", 14), 14);
        EXPECT_EQ(::write(2, "handle error\n", 13), 13);
#endif
        text = captured.stop();
    }
    // The capture drops the last newline and keeps the others, and both streams share one text in
    // the order written.
    EXPECT_EQ(text, "printf 1\nfprintf stderr ✓\ncout line\ncerr line\nhandle output\nhandle error");
    ffglhost::CapturedOutput second;
    std::printf("second\n");
    // Nothing was flushed after the printf, so the word is there only if stop() also takes in what
    // standard output still buffers.
    EXPECT_EQ(second.stop(), "second") << "the first capture's text stays with the first";
    std::printf("after the capture\n");
    // The line printed in between must not appear, because the streams were given back at the
    // first stop.
    EXPECT_EQ(second.stop(), "second") << "stopping twice changes nothing";
}

}  // namespace
