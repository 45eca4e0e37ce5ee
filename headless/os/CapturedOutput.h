// Catches what a plug-in prints while it loads or instantiates (on standard output, standard
// error or through its log callback), so that a failure can be reported with the plug-in's
// own diagnostic text, and a success can pass the text on to standard error. Redirecting the
// process's standard streams is the system's business (CapturedOutputPosix.cpp,
// CapturedOutputWin32.cpp).
#pragma once

#include <memory>
#include <string>

namespace ffglhost {

class CapturedOutput {
public:
    CapturedOutput();   // starts capturing standard output and standard error
    ~CapturedOutput();  // stops if still capturing
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Stops capturing and returns the text, trailing whitespace trimmed.
    std::string stop();

    // Writes text to the real standard error, around the capture: for the program's own
    // progress while a plug-in's text is being caught.
    void writeError(const std::string& text);

private:
    // Where the streams went before, and the file that takes them meanwhile.
    struct Redirection;

    std::unique_ptr<Redirection> redirection_;
    std::string text_;
};

}  // namespace ffglhost
