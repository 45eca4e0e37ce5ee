// The program's command line as UTF-8 text, whatever the system handed main(), and for as long
// as it lives, a console that shows UTF-8. On POSIX systems main's arguments are already the
// bytes given; Windows hands main() its arguments in the ANSI code page, which cannot hold
// every file name, so ProgramArgumentsWin32.cpp reads them again from the UTF-16 command line
// and switches the console to UTF-8, giving it its own code page back afterwards (the setting
// belongs to the console, not to this process).
#pragma once

#include <string>
#include <vector>

namespace ffglhost {

class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ~ProgramArguments();
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int count() const { return int(arguments_.size()); }
    char** values() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;  // into arguments_, then a null
    unsigned previousConsoleCodePage_ = 0;  // Windows: 0 when there is no console
};

}  // namespace ffglhost
