// An opaque backdrop for synthetic footage: a wall of soft panels over a floor of boards,
// with fine grain, its colours chosen by the seed. RGB floats, rows top-down.
#pragma once

#include <cstdint>
#include <vector>

namespace ffglhost::synth {

std::vector<float> texturedBackdrop(std::uint32_t width, std::uint32_t height, std::uint64_t seed);

}  // namespace ffglhost::synth
