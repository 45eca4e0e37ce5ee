// A host's word that it renders offline: before loading the module it sets the environment
// variable FX_OFFLINE_RENDER (any value counts; hosts give it one, as Windows drops empty
// variables). Such a host waits for every frame however long it takes and wants the same
// pictures from the same input on any machine, so the plug-in clock follows the host's time and
// work a live host would spread over frames is done in the first one. Live hosts leave it unset.
#pragma once

namespace ffglqs {

constexpr const char* kOfflineRenderVariable = "FX_OFFLINE_RENDER";

// Whether FX_OFFLINE_RENDER exists, looked up once per process (at the first call).
bool HostRendersOffline();

}  // namespace ffglqs
