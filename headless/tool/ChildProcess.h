// A program run with an argument vector (never through a shell), optionally with pipes to
// its standard input and from its standard output. Its standard error goes to a temporary
// file, so that a chatty child can never block on a full pipe; errorOutput() reads it after
// the child has ended.
#pragma once

#include <sys/types.h>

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
    bool inheritOutput = false;  // without pipeOutput: keep our standard output (else /dev/null)
    std::map<std::string, std::string> environment;  // set on top of ours
};

ChildProcessOptions readingItsOutput();  // output piped to us
ChildProcessOptions feedingItsInput();   // input piped from us

class ChildProcess {
public:
    // Finds the program on PATH. Null and an error naming it if it cannot be started.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                               const ChildProcessOptions& options, std::string& error);

    // Ends the child (SIGKILL) if it still runs, and reaps it.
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
    // Waits for the child; its exit code, or 128 + signal number.
    int wait();
    // Sends a signal (e.g. SIGTERM) if the child still runs.
    void signal(int signalNumber);

    pid_t pid() const { return pid_; }
    const std::string& program() const { return program_; }
    // What the child wrote to standard error, trailing whitespace trimmed.
    std::string errorOutput() const;

private:
    ChildProcess() = default;

    std::string program_;
    pid_t pid_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
};

// True if a program of that name is on PATH.
bool programAvailable(const std::string& name);

}  // namespace ffglhost
