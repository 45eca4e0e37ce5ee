// A program run with an argument vector (never through a shell), optionally with pipes to
// its standard input and from its standard output. Its standard error goes to a temporary
// file, so that a chatty child can never block on a full pipe; errorOutput() reads it after
// the child has ended. Starting, piping and waiting are the system's (ChildProcessPosix.cpp:
// posix_spawn and pipes; ChildProcessWin32.cpp: CreateProcessW and anonymous pipes); this
// interface shows none of it. Arguments and the environment are UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ffglhost {

struct ChildProcessOptions {
    bool pipeInput = false;   // write() feeds the child's standard input
    bool pipeOutput = false;  // read() takes the child's standard output
    bool inheritOutput = false;  // without pipeOutput: keep our standard output (else the null device)
    std::map<std::string, std::string> environment;  // set on top of ours
};

ChildProcessOptions readingItsOutput();  // output piped to us
ChildProcessOptions feedingItsInput();   // input piped from us

class ChildProcess {
public:
    // Finds the program on PATH (on Windows as NAME.exe). Null and an error naming it if it
    // cannot be started.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                               const ChildProcessOptions& options, std::string& error);

    // Ends the child at once if it still runs, and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // All bytes or false (the child closed its input or ended).
    bool write(const void* bytes, std::size_t count);
    // Rows of rowBytes each, taken from the last row of `rows` to the first: a picture
    // stored bottom-up goes out top-down without a copy.
    bool writeRowsReversed(const std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount);
    // Reads exactly count bytes. False at the end of the output; gotAny tells whether the
    // stream ended part-way through.
    bool read(void* bytes, std::size_t count, bool* endedPartWay = nullptr);
    // Reads rowCount rows of rowBytes into `rows`, the first row read going last: a top-down
    // stream lands bottom-up. False as read() is.
    bool readRowsReversed(std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount, bool* endedPartWay = nullptr);
    // Reads everything up to the end of the output.
    std::string readAll();

    // Closes our end of the child's standard input: it sees the end of its input.
    void closeInput();
    // Waits for the child; its exit code (on POSIX systems, 128 + the signal's number for a
    // child that a signal ended; Windows gives the codes of interrupt() and kill() below the
    // same numbers where it ends the child itself).
    int wait();
    // Asks the child to stop as Ctrl-C would (SIGINT; on Windows Ctrl-Break, or ending it with
    // code 130 where no console can carry that), if it still runs.
    void interrupt();
    // Asks the child to end (SIGTERM; on Windows as interrupt()), if it still runs.
    void terminate();
    // Ends the child at once (SIGKILL; on Windows TerminateProcess with code 137), if it still runs.
    void kill();

    const std::string& program() const { return program_; }
    // What the child wrote to standard error, trailing whitespace trimmed.
    std::string errorOutput() const;

private:
    // The system's handles on the child and its pipes, made and deleted by the system's part.
    struct Native;
    struct NativeDeleter {
        void operator()(Native* native) const;
    };
    static std::unique_ptr<Native, NativeDeleter> makeNative();

    explicit ChildProcess(std::string program);

    // The system's part of reading, and of letting go of the child.
    // Up to count bytes of the child's standard output; 0 at its end, or when it cannot be read.
    std::size_t readSome(void* bytes, std::size_t count);
    // All the child wrote to standard error so far.
    std::string readErrorFile() const;
    // Closes our ends of the pipes.
    void closePipes();
    // Lets go of the ended child's handle and its standard error's file.
    void closeNative();

    std::string program_;
    std::unique_ptr<Native, NativeDeleter> native_;
};

// An exit code from wait() in words: "exit status 139 (signal 11: Segmentation fault)" on
// POSIX systems, "exit status 0xC0000005 (access violation)" on Windows.
std::string describeExitCode(int code);

// True if a program of that name is on PATH.
bool programAvailable(const std::string& name);

}  // namespace ffglhost
