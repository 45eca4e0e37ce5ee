// The few file, stream and process operations that each system does its own way: naming a
// temporary file apart from other running copies, renaming over an existing file, telling
// whether a person is watching standard error, finding this program's own file, letting a
// process that faults end at once, and setting a variable in our own environment for the
// plug-ins loaded afterwards. SystemFilesPosix.cpp implements them on Linux,
// SystemFilesWin32.cpp on Windows. Paths are UTF-8 text on both.
#pragma once

#include <string>

namespace ffglhost {

// This process's number: no other process running at the same time has it.
unsigned long currentProcessNumber();

// Renames `from` to `to`, replacing any file already there. False and the system's reason on
// failure.
bool replaceFile(const std::string& from, const std::string& to, std::string& reason);

// True when standard error is a terminal (rather than a file or a pipe).
bool standardErrorIsTerminal();

// The full path of the running program's file, to start it again as a child. Empty if the
// system cannot tell.
std::string currentProgramPath();

// From now on a fault in this process ends it at once with its code, without a system dialog
// or debugger waiting for someone to answer (Windows' error box, Wine's crash dialog). Nothing
// to do on POSIX systems, where a fault ends the process by its signal.
void endAtOnceOnFaults();

// Sets `name` to `value` in this process's environment, where a plug-in loaded afterwards reads
// it with getenv: on Windows both the process's environment block (which a DLL with a C runtime
// of its own copies when it starts) and the shared C runtime's copy. Give a value: Windows drops
// empty variables. False when the system refuses it.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace ffglhost
