// The quick-start layer's clock, under the host boundary's name for it.
#pragma once

#include "ffglqs/PluginClock.h"

namespace host {

using PluginClock = ffglqs::PluginClock;

}  // namespace host
