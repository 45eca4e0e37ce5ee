// What the program says about a command line it cannot parse, on two lines: "ffglhost: ..."
// with the first mistake (for a mistyped command, option or flag the nearest valid one, as git
// gives it: "unknown option "--frams"; did you mean "--frames"?"), then where the help is.
#pragma once

#include <string>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace ffglhost {

std::string commandLineFailure(const CLI::App& program, const CLI::Error& error);

}  // namespace ffglhost
