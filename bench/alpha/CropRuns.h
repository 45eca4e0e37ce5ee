// One crop's network run in this process, as Vyr Alpha's default mode makes it: the frame's
// part stretched into the square network's 256x256 input, then the network's passes. And the
// people finder of that mode run here on the same frames, to count its network runs and time
// its whole step.
#pragma once

#include "BenchScene.h"

namespace alphabench {

struct CropRunFigures {
    double cropMs = 0.0;        // median crop run (input pass and network)
    double finderMs = 0.0;      // median PeopleFinder step (its runs, the field and the merge)
    int fewestRuns = 0, mostRuns = 0;  // network runs per frame over the frames
};

CropRunFigures CropRuns(const Scene& scene, int frames);

}  // namespace alphabench
