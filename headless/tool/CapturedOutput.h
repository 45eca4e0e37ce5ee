// Catches what a plug-in prints while it loads or instantiates (on standard output, standard
// error or through its log callback), so that a failure can be reported with the plug-in's
// own diagnostic text, and a success can pass the text on to standard error.
#pragma once

#include <string>

namespace ffglhost {

class CapturedOutput {
public:
    CapturedOutput();   // starts capturing file descriptors 1 and 2
    ~CapturedOutput();  // stops if still capturing
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Stops capturing and returns the text, trailing whitespace trimmed.
    std::string stop();

private:
    int savedOutput_ = -1;
    int savedError_ = -1;
    int file_ = -1;
    std::string text_;
};

}  // namespace ffglhost
