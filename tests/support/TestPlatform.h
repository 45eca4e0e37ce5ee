// The few things the tests ask of the operating system, so that the same test sources build
// for Linux and for Windows: environment changes, a number that tells this process apart, the
// names a module exports, and keeping the GL driver loaded. TestPlatformPosix.cpp and
// TestPlatformWin32.cpp implement them.
#pragma once

#include <set>
#include <string>

namespace vyrtest {

// Sets `name` to `value` in this process's environment (getenv sees it at once); a null value
// removes the variable. False when the system refuses.
bool SetEnvironmentValue(const char* name, const char* value);

// Whether the C runtime can hold a variable whose value is empty (Windows' cannot: setting
// one removes it).
bool EnvironmentKeepsEmptyValues();

// This process's number: no other process running at the same time has it.
unsigned long ProcessNumber();

// The names of the functions the module file at `path` exports (Linux: its dynamic symbol
// table's defined symbols; Windows: the DLL's export directory). Empty when it cannot be read.
std::set<std::string> ExportedFunctionNames(const std::string& path);

// Keeps the GL driver's libraries loaded for the life of the process (see the Linux side).
void PinGlDriverLibraries();

}  // namespace vyrtest
