// Ctrl-C (or a request to terminate) during a long run: the first one sets a flag that the
// frame loop checks, so it can stop and delete its unfinished output; a second one ends the
// process at once. Writing to a child that has died must show up as a failed write rather
// than end this process. The system's own signals are handled in InterruptFlagPosix.cpp, its
// console events in InterruptFlagWin32.cpp.
#pragma once

namespace ffglhost {

void watchForInterrupts();
bool interruptRequested();

}  // namespace ffglhost
