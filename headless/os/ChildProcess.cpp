// The parts of ChildProcess that are the same on every system; the rest is in
// ChildProcessPosix.cpp and ChildProcessWin32.cpp.
#include "headless/os/ChildProcess.h"

namespace ffglhost {

// Holds the option presets, the teardown and the reading loops that are built on the system part's
// readSome(). read() repeats readSome() until its count is met, and readRowsReversed() calls
// read() once per row. In all of them a result of 0 from readSome() counts as the end of the
// output.
ChildProcessOptions readingItsOutput() {
    ChildProcessOptions options;
    options.pipeOutput = true;
    return options;
}

ChildProcessOptions feedingItsInput() {
    ChildProcessOptions options;
    options.pipeInput = true;
    return options;
}

ChildProcess::ChildProcess(std::string program) : program_(std::move(program)), native_(makeNative()) {}

// The order matters: kill() comes before wait(), so that waiting cannot hang on a child that is
// still running, and closeNative() lets go of the handles last.
ChildProcess::~ChildProcess() {
    closePipes();
    kill();
    wait();
    closeNative();
}

bool ChildProcess::read(void* bytes, std::size_t count, bool* endedPartWay) {
    auto* at = static_cast<char*>(bytes);
    std::size_t got = 0;
    if (endedPartWay) *endedPartWay = false;
    while (got < count) {
        const std::size_t n = readSome(at + got, count - got);
        if (n == 0) break;
        got += n;
    }
    if (got == count) return true;
    if (endedPartWay) *endedPartWay = got > 0;
    return false;
}

std::string ChildProcess::readAll() {
    std::string text;
    char buffer[4096];
    while (const std::size_t n = readSome(buffer, sizeof buffer)) text.append(buffer, n);
    return text;
}

std::string ChildProcess::errorOutput() const {
    std::string text = readErrorFile();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

bool ChildProcess::readRowsReversed(std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount,
                                    bool* endedPartWay) {
    if (endedPartWay) *endedPartWay = false;
    for (std::size_t row = 0; row < rowCount; ++row) {
        bool partWay = false;
        // With 3 rows, the first one read goes to offset 2 * rowBytes and the last to offset 0.
        if (!read(rows + (rowCount - 1 - row) * rowBytes, rowBytes, &partWay)) {
            // An end exactly between two rows still cuts the picture short, so any completed row
            // counts as part-way too.
            if (endedPartWay) *endedPartWay = row > 0 || partWay;
            return false;
        }
    }
    return true;
}

}  // namespace ffglhost
