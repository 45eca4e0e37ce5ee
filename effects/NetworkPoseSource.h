// The tracker's pose source on the network library's pose runner: the lite pose landmark
// network, compiled into the module, run on the crops the tracker asks for.
//
// Its programs join the context's warm-up the first time landmarks are wanted (Prepare), and
// again when the picture's texture changes kind of size (its format is read then); the runner
// is made once they are ready, so that no frame compiles. While it waits for them, or for
// others in the context, Prepare advances the context's warm-up by the plug-in's slice (none
// when the host renders offline: then every program is made in the first frame that wants
// landmarks).
#pragma once

#include <cstdint>

#include "network/NetworkWarmup.h"
#include "network/PoseRunner.h"
#include "tracker/PoseSource.h"

namespace vyrfx {

class NetworkPoseSource : public PoseSource {
public:
    NetworkPoseSource() = default;
    ~NetworkPoseSource() override = default;  // makes no GL call: Release() first

    bool Prepare(const PoseSourcePicture& picture) override;
    bool Request(const PoseSourcePicture& picture, const PoseCrop& crop, std::int32_t trackId) override;
    bool Poll(PoseResult& result) override;
    void Release() override;

    // The runner is made (its programs were ready) and has not failed.
    bool IsReady() const { return runner.IsReady(); }
    // A program or the runner could not be made: the source then answers nothing until
    // Release(), and every person keeps the box geometry.
    bool Failed() const { return failed; }

private:
    network::PoseRunner runner;
    network::HostFormats asked;  // what the programs were asked for
    bool requested = false;
    bool failed = false;
};

}  // namespace vyrfx
