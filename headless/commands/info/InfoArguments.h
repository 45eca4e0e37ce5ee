// `ffglhost info` on the command line.
#pragma once

#include "headless/commands/Command.h"

namespace ffglhost {

std::unique_ptr<Command> makeInfoCommand();

}  // namespace ffglhost
