// The programs of Vyr Alpha's parts, warmed up before the parts are made (see
// runtime/ProgramWarmup.h): the matte's own passes (gather, grow, guided filter, composite), the
// learnt background and the network with its input pass. A part is made only once its programs
// are ready, so that making it compiles nothing; until the matte's passes are ready the frame
// shows an empty matte.
//
// Each list names the program's texts as its part compiles them, the formats its pass draws into
// and the textures it reads, so that the warm-up draw makes the driver compile what the pass
// will use.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "matting/PersonSegmenter.h"
#include "matting/model/NetworkDescription.h"
#include "matting/runtime/ProgramWarmup.h"

namespace matting {

// What the passes around the network read and draw into: the host's input texture and
// framebuffer, and the matte's working size.
struct HostFormats {
    GLenum input = GL_RGBA8;
    int inputWidth = 1, inputHeight = 1;  // the input texture's (not only the picture's) size
    GLenum output = GL_RGBA8;
    int matteWidth = 1, matteHeight = 1;
};

// The formats of the host's `input` texture and of the colour buffer of `framebuffer` (0: the
// default one), the sizes left as they are. Keeps the caller's bindings.
void FindHostFormats(GLuint input, GLuint framebuffer, HostFormats& formats);

std::vector<WarmupProgram> MatteWarmupPrograms(const HostFormats& host, const NetworkDescription& network);
std::vector<WarmupProgram> BackgroundWarmupPrograms(const HostFormats& host);
std::vector<WarmupProgram> NetworkWarmupPrograms(const NetworkDescription& network, const HostFormats& host);
// Auto mode's people finder (people/PeopleFinder.h): the evidence, candidate field and merge
// passes, for a frame of frameWidth x frameHeight.
std::vector<WarmupProgram> PeopleWarmupPrograms(const NetworkDescription& network, const HostFormats& host,
                                                int frameWidth, int frameHeight);

// Vyr Alpha's parts and their warm-up.
class MatteWarmup {
public:
    enum Part { kMatte, kBackground, kNetwork, kPeople, kPartCount };

    // Asks for the programs of the parts a frame needs (the matte's always) that were not asked
    // for yet, or asked for with textures of another kind of size, in the current context, then
    // advances the context's warm-up by `sliceMs` (see AdvanceWarmup). `network` is the network
    // the person modes run; the matte is worked at matteWidth x matteHeight; `people`: Auto's
    // people finder.
    WarmupSlice Advance(const FrameInput& frame, GLuint hostFramebuffer, int matteWidth, int matteHeight, bool person,
                        bool background, bool people, const NetworkDescription& network, double sliceMs);
    bool Ready(Part part) const { return groups[part].Ready(); }
    // A program of a part asked for did not compile (reported once, by the linker).
    bool Failed() const;
    void Release();

private:
    WarmupGroup groups[kPartCount];
    HostFormats asked;  // what the groups were asked for with
};

// The time slice per frame the warm-up may spend: VYR_ALPHA_WARM_UP_MS where set (0: all of it
// in the first frame), else 0 for a host that renders offline (ffglqs/OfflineRender.h), whose
// every frame is then complete, else 4 ms. Read once per process.
double WarmupSliceMs();

// What a frame shows before its matte can be made: nothing (transparent), or in the matte view
// an empty matte (opaque black); cleared within the viewport of the framebuffer bound now.
// Keeps the caller's state.
void DrawEmptyMatte(bool showMatte);

}  // namespace matting
