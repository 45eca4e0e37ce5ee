// Lays the constants every pass reads out as the texels of one float texture, in the order its
// program reads them (see NetworkShaders.cpp), and records each pass's first texel.
#pragma once

#include <vector>

#include "matting/model/NetworkDescription.h"
#include "matting/runtime/NetworkPlan.h"

namespace matting {

// RGBA floats, a whole number of kWeightTextureWidth-texel rows; sets every pass's weightBase.
std::vector<float> PackConstants(const NetworkDescription& description, std::vector<NetworkPass>& passes);

}  // namespace matting
