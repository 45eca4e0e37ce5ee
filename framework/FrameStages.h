// The eight consecutive stages a frame is divided into, for the GPU pass timers.
#pragma once

namespace vyrfx {

enum class FrameStage { Stab = 0, Fields, Hist, Pre, State, Main, Blit, Debris };
constexpr int kFrameStageCount = 8;
inline const char* const kFrameStageNames[kFrameStageCount] = {"stab",  "fields", "hist", "pre",
                                                               "state", "main",   "blit", "debris"};

}  // namespace vyrfx
