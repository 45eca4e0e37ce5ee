// Ctrl-C, a request to terminate, or the terminal going away (SIGINT, SIGTERM, SIGHUP; on
// Windows the console's Ctrl-C, Ctrl-Break and close events) during a run. A command with a
// loop to stop watches with Flag: the first one sets a flag that the loop checks, so that it
// stops, stops its children and deletes its unfinished output; a second one ends the process
// at once, after stopping the children and deleting the unfinished files (see CrashHandler.h).
// A command without such a loop watches with AtOnce: the first one ends it that way.
//
// The children (ffmpeg, ffprobe) run in process groups of their own, so the terminal's Ctrl-C
// reaches only this process, which decides what becomes of them. Writing to a child that has
// died must show up as a failed write rather than end this process. The system's own signals
// are handled in InterruptFlagPosix.cpp, its console events in InterruptFlagWin32.cpp.
#pragma once

namespace ffglhost {

enum class InterruptResponse { Flag, AtOnce };

void watchForInterrupts(InterruptResponse response = InterruptResponse::Flag);
bool interruptRequested();

// The exit status of a run that stopped for an interrupt: 128 + the signal's number on POSIX
// systems (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP), 130 on Windows.
int interruptedExitCode();

}  // namespace ffglhost
