/*
 * Builds the argument list from the wide command line, or from main's arguments when that yields
 * none, and sets the console's output to UTF-8 between constructor and destructor.
 */
#include "headless/os/ProgramArguments.h"

#include "headless/os/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace ffglhost {

ProgramArguments::ProgramArguments(int argc, char** argv) : previousConsoleCodePage_(::GetConsoleOutputCP()) {
    if (previousConsoleCodePage_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments_.push_back(headless::utf8FromWide(wide[i]));
        ::LocalFree(wide);
    }
    // Should the system not give the wide command line, main's own arguments serve.
    if (arguments_.empty())
        for (int i = 0; i < argc; ++i) arguments_.push_back(argv[i] ? argv[i] : "");
    // Pointers are taken once the list is complete, since a growing vector may move its strings.
    for (auto& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() {
    if (previousConsoleCodePage_ != 0) ::SetConsoleOutputCP(previousConsoleCodePage_);
}

}  // namespace ffglhost
