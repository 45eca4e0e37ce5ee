// The parts of ChildProcess that are the same on every system; the rest is in
// ChildProcessPosix.cpp and ChildProcessWin32.cpp.
#include "ChildProcess.h"

namespace ffglhost {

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

bool ChildProcess::readRowsReversed(std::uint8_t* rows, std::size_t rowBytes, std::size_t rowCount,
                                    bool* endedPartWay) {
    if (endedPartWay) *endedPartWay = false;
    for (std::size_t row = 0; row < rowCount; ++row) {
        bool partWay = false;
        if (!read(rows + (rowCount - 1 - row) * rowBytes, rowBytes, &partWay)) {
            if (endedPartWay) *endedPartWay = row > 0 || partWay;
            return false;
        }
    }
    return true;
}

}  // namespace ffglhost
