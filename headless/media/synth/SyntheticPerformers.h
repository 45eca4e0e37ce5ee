// The synthetic performers as an input: `ffglhost synth`'s defaults (640x360, 30 fps, 4 s,
// three people, seed 1, transparent background), frame by frame as
// `synth -o performers_%04d.png` stores them.
#pragma once

#include "headless/media/FrameSource.h"

#include <memory>

namespace ffglhost::synth {

std::unique_ptr<FrameSource> openSyntheticPerformers();

}  // namespace ffglhost::synth
