// What `ffglhost check` is doing, on standard error while it runs: the section, the step and
// the instance ("host contract: frames at 333x77, instance 2 of 3"). On a terminal one line
// is rewritten in place and cleared at the end; elsewhere (a pipe, a log file) each step is a
// line of its own. Quiet: nothing.
#pragma once

#include <functional>
#include <string>

namespace ffglhost {

class CheckProgress {
public:
    using Writer = std::function<void(const std::string& text)>;

    // writer: where the text goes (standard error by default; the real one while a plug-in's
    // output is being captured).
    CheckProgress(bool quiet, bool terminal, Writer writer = nullptr);

    void setWriter(Writer writer);
    void step(const std::string& text);
    // Clears the rewritten line, so that the report starts on a clean one.
    void finish();

private:
    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
    Writer writer_;
};

}  // namespace ffglhost
