// Vyr Alpha: finds the people in a frame and writes them into alpha, so that an effect after it
// that reads its input's alpha sees them. Person mode runs a segmentation network on the GPU;
// Background mode learns the empty scene of a fixed camera; both together take the larger.
// Output: the input's colour times the matte, premultiplied, with the matte in alpha (or the
// matte as grey, to check it).
#pragma once

#include <memory>

#include "ffglqs/Effect.h"
#include "matting/BackgroundModel.h"
#include "matting/MatteRefiner.h"
#include "matting/MatteWarmup.h"
#include "matting/PersonSegmenter.h"
#include "matting/people/PeopleFinder.h"

class VyrAlpha : public ffglqs::Effect {
public:
    VyrAlpha();
    ~VyrAlpha() override = default;

    // Auto, the default, finds people of every size: the network on the whole frame, on a scan
    // of tiles and on crops around the people it follows, and the learnt background while the
    // camera is still (matting::PeopleFinder).
    enum class Mode { Person = 0, Background = 1, PersonAndBackground = 2, Auto = 3 };

    FFUInt32 InitResources() override;
    FFUInt32 RenderFrame(ProcessOpenGLStruct* frame) override;
    void ReleaseResources() override;

    // The matte's working size for a picture of width x height: its shorter side at least 256
    // pixels and its longer at least 320 (or the picture's own size when smaller), the
    // picture's aspect kept.
    static void MatteSize(int width, int height, int& matteWidth, int& matteHeight);

    // For tests and benchmarks: the parts of the frame.
    matting::PersonSegmenter& Segmenter() { return segmenter; }
    matting::MatteRefiner& Refiner() { return refiner; }
    matting::PeopleFinder& Finder() { return finder; }
    // What the last frame's warm-up did.
    const matting::WarmupSlice& LastWarmup() const { return lastWarmup; }

private:
    bool Prepare(int pictureWidth, int pictureHeight, bool person, bool background, bool findPeople);
    // Advances the programs' warm-up for the parts the mode wants and makes those whose programs
    // are ready (the matte's before any other): `person` and `useBackground` say which run this
    // frame, `findPeople` whether Auto's people finder does. Sets `failed` when a part cannot be
    // made.
    void PrepareReadyParts(const matting::FrameInput& in, GLuint hostFramebuffer, Mode mode, bool& person,
                           bool& useBackground, bool& findPeople);
    float Value(unsigned index) const;
    // Seconds since the previous frame: by the host's time where the host advances it (so that
    // smoothing and learning follow the clip, also in a render faster or slower than real
    // time), else by the plug-in's clock.
    float FrameSeconds();

    matting::PersonSegmenter segmenter;
    matting::BackgroundModel background;
    matting::MatteRefiner refiner;
    matting::PeopleFinder finder;
    // The parts' programs are warmed up a slice per frame; a part is made once its are ready.
    matting::MatteWarmup warmup;
    matting::WarmupSlice lastWarmup;
    std::shared_ptr<ffglqs::ParamTrigger> relearn;
    int pictureWidth = 0, pictureHeight = 0;
    bool backgroundInUse = false;
    bool hostTimeSeen = false;
    double lastHostTime = 0.0;
    bool failed = false;  // a part could not be made: the frame passes through unchanged
};
