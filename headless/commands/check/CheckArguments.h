// `ffglhost check` on the command line, and `check-child`, the hidden command in which check
// makes its hostile calls.
#pragma once

#include "headless/commands/Command.h"

namespace ffglhost {

std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeCheckChildCommand();

}  // namespace ffglhost
