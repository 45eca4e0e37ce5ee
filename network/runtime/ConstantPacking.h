// Lays the constants every pass reads out as the vec4s of one uniform buffer, in the order its
// program reads them (see NetworkShaders.cpp). A pass's constants are cut into chunks of whole
// output slices that each fit one uniform block of `blockSize` vec4s, each chunk starting at a
// multiple of `alignment` vec4s (the GL's uniform buffer offset alignment): a chunk holds its
// slices' biases, then their weights. Records every pass's chunks.
#pragma once

#include <string>
#include <vector>

#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkPlan.h"

namespace network {

struct PackedConstants {
    std::vector<float> values;  // RGBA floats, padded so that a whole block can be bound at any chunk
    std::string error;          // set when one output slice's constants do not fit a block
};

PackedConstants PackConstants(const NetworkDescription& description, std::vector<NetworkPass>& passes, int blockSize,
                              int alignment);

}  // namespace network
