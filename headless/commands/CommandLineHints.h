// What the program says about a command line it cannot parse: CLI11's message, and for a
// mistyped command, option or flag the nearest valid one, as git does ("did you mean
// "--frames"?"). Set on the program's CLI::App before its commands are added, which take it
// from there.
#pragma once

#include <string>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace ffglhost {

std::string commandLineFailure(const CLI::App* program, const CLI::Error& error);

}  // namespace ffglhost
