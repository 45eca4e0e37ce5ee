/*
 * Lists the shader programs of each part of the matte together with the formats and textures of
 * their passes, and gets them compiled a slice at a time. On each frame Advance derives the
 * texture sizes, finds which parts still have to be asked for, hands their lists to the groups and
 * then spends the time slice. The formats and sizes of the last request are kept between frames,
 * and a change is judged against them.
 */
#include "matting/MatteWarmup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ffglex/ScopedBindings.h"
#include "ffglqs/OfflineRender.h"
#include "matting/MatteRefiner.h"
#include "matting/MatteShaders.h"
#include "matting/people/PeopleFinder.h"
#include "matting/people/PeopleShaders.h"
#include "matting/runtime/NetworkPlan.h"
#include "matting/runtime/NetworkPrograms.h"
#include "matting/runtime/NetworkRunner.h"
#include "matting/runtime/NetworkShaders.h"

namespace matting {

namespace {

// A matte target (MatteTarget.h), a network tensor (TensorTexture.h) and the host's input as a
// pass reads them.
WarmupSampler MatteRead(const char* name, int unit, const HostFormats& host, GLenum format = GL_RGBA32F) {
    return {name, unit, format, GL_LINEAR, host.matteWidth, host.matteHeight};
}
WarmupSampler TensorRead(const char* name, int unit, const NetworkDescription& network, int tensor) {
    const PlaneShape shape = ShapeOf(network.tensors[tensor]);
    // Four channels share a texel and the groups of four lie side by side, so 10 channels of a
    // plane 32 wide take (10 + 3) / 4 = 3 groups, a texture 96 wide. Nearest filtering keeps
    // neighbouring groups from blending.
    return {name, unit, GL_RGBA32F, GL_NEAREST, shape.width * ((shape.channels + 3) / 4), shape.height};
}
WarmupSampler FrameRead(int unit, const HostFormats& host) {
    return {"frame", unit, host.input, GL_LINEAR, host.inputWidth, host.inputHeight};
}

WarmupProgram MattePass(const char* fragment, std::vector<WarmupSampler> samplers, GLenum target = GL_RGBA32F,
                        int targets = 1) {
    WarmupProgram program;
    program.vertex = kMatteVertexShader;
    program.fragment = fragment;
    program.targetFormat = target;
    program.targets = targets;
    program.samplers = std::move(samplers);
    return program;
}

// A colour format from the sizes and type of a framebuffer's colour buffer.
GLenum ColourBufferFormat(GLenum attachment) {
    // GL leaves these values alone when a query fails, so the answer is then GL_RGBA8.
    GLint type = GL_UNSIGNED_NORMALIZED, red = 8;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
    // Red's size stands for the whole format: a float buffer with 11 or 16 bits counts as
    // GL_RGBA16F, and a normalised one with 10 bits as GL_RGBA16.
    if (type == GL_FLOAT) return red > 16 ? GL_RGBA32F : GL_RGBA16F;
    return red > 8 ? GL_RGBA16 : GL_RGBA8;
}

// Which kind of size each of the host's and the matte's sides is.
int KeyOf(const HostFormats& host) {
    int key = 0;
    // One bit per side, set when the side is a power of two: side & (side - 1) drops the lowest
    // set bit and leaves zero only then. Zero would pass that test too, hence side > 0. An input
    // of 1920 x 1080 with a matte of 512 x 256 gives bits 0, 0, 1, 1, a key of 3.
    for (int side : {host.inputWidth, host.inputHeight, host.matteWidth, host.matteHeight})
        key = key * 2 + (side > 0 && (side & (side - 1)) == 0 ? 1 : 0);
    return key;
}

}  // namespace

void FindHostFormats(GLuint input, GLuint framebuffer, HostFormats& formats) {
    {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, input);
        GLint format = GL_RGBA8;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        formats.input = static_cast<GLenum>(format);
    }
    ffglex::ScopedFBOBinding binding(framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    // The default framebuffer has no numbered colour attachments; its colour buffer is queried by
    // the name GL_BACK_LEFT.
    formats.output = ColourBufferFormat(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK_LEFT);
}

std::vector<WarmupProgram> MatteWarmupPrograms(const HostFormats& host, const NetworkDescription& network) {
    std::vector<WarmupProgram> programs;
    // The gather reads the network's output where Person mode runs it and the background's where
    // that is learnt, and has nothing bound there otherwise: each is another program to a driver
    // that compiles for the textures bound, so every mode's is warmed up.
    for (int reads = 0; reads < 4; ++reads) {
        // Bit 0 stands for the network and bit 1 for the background, so 0 reads neither, 1 and 2
        // read one of them and 3 reads both. A source that is not read keeps its name and unit but
        // gets format 0.
        const bool person = (reads & 1) != 0, background = (reads & 2) != 0;
        WarmupSampler fromNetwork = TensorRead("network", 1, network, network.output);
        WarmupSampler fromBackground = MatteRead("background", 2, host);
        if (!person) fromNetwork = {"network", 1, 0, GL_NEAREST, 1, 1};
        if (!background) fromBackground = {"background", 2, 0, GL_NEAREST, 1, 1};
        programs.push_back(MattePass(
            kMatteGatherFragment,
            {FrameRead(0, host), fromNetwork, fromBackground, MatteRead("previousMatte", 3, host, MatteRefiner::kMatteFormat)},
            MatteRefiner::kMatteFormat));
    }
    constexpr GLenum matte = MatteRefiner::kMatteFormat, means = MatteRefiner::kMeansFormat,
                     coefficients = MatteRefiner::kCoefficientsFormat;
    std::vector<WarmupProgram> passes{
        MattePass(kGrowFragment, {MatteRead("matte", 0, host, matte)}, matte),
        MattePass(kGuidedStatisticsFragment, {MatteRead("matte", 0, host, matte)}, means),
        // The vertical box mean runs over the statistics and over the coefficients.
        MattePass(kBoxVerticalFragment, {MatteRead("source", 0, host, means)}, means),
        MattePass(kBoxVerticalFragment, {MatteRead("source", 0, host, coefficients)}, coefficients),
        MattePass(kGuidedCoefficientsFragment, {MatteRead("means", 0, host, means)}, coefficients),
        MattePass(kMatteCompositeFragment, {FrameRead(0, host), MatteRead("coefficients", 1, host, coefficients)},
                  host.output),
    };
    programs.insert(programs.end(), passes.begin(), passes.end());
    return programs;
}

std::vector<WarmupProgram> BackgroundWarmupPrograms(const HostFormats& host) {
    // One pass draws the mean, the variance and the person probability at once.
    return {MattePass(kBackgroundUpdateFragment,
                      {FrameRead(0, host), MatteRead("previousMean", 1, host), MatteRead("previousVariance", 2, host)},
                      GL_RGBA32F, 3)};
}

std::vector<WarmupProgram> NetworkWarmupPrograms(const NetworkDescription& network, const HostFormats& host) {
    // The input pass does not depend on the plan, so it is listed even when planning fails below.
    std::vector<WarmupProgram> programs{MattePass(kModelInputFragment, {FrameRead(0, host)})};
    const NetworkPlan plan = PlanNetwork(network);
    if (!plan.error.empty()) return programs;  // the runner reports it when it is made
    const int constantBlock = NetworkConstantBlock();
    for (const NetworkPass& pass : plan.passes) {
        WarmupProgram program;
        program.vertex = kNetworkVertexShader;
        program.fragment = NetworkPrograms::FragmentText(network, pass, constantBlock);
        program.samplers = {TensorRead("source", kSourceUnit, network, pass.input.tensor)};
        // A sampler is listed only where the pass reads it: a gate index below zero means no gate,
        // and the second input counts only when the pass combines two.
        if (pass.input.gate >= 0) program.samplers.push_back(TensorRead("gate", kGateUnit, network, pass.input.gate));
        if (pass.combine != CombineCode::None)
            program.samplers.push_back(TensorRead("second", kSecondUnit, network, pass.second.tensor));
        if (pass.combine != CombineCode::None && pass.second.gate >= 0)
            program.samplers.push_back(TensorRead("secondGate", kSecondGateUnit, network, pass.second.gate));
        // The block size goes into both the shader's text and this entry, and the two have to
        // agree. Here it is turned into bytes at 16 per unit, so 1024 becomes 16384.
        if (pass.weightOperation >= 0) program.blocks = {{"Constants", kConstantsBinding, constantBlock * 16}};
        programs.push_back(std::move(program));
    }
    return programs;
}

std::vector<WarmupProgram> PeopleWarmupPrograms(const NetworkDescription& network, const HostFormats& host,
                                                int frameWidth, int frameHeight) {
    int fieldWidth = 1, fieldHeight = 1;
    // The finder's own sizing is used, so the field sizes listed here follow it if it changes.
    PeopleFinder::FieldSize(frameWidth, frameHeight, fieldWidth, fieldHeight);
    const PlaneShape answer = ShapeOf(network.tensors[network.output]);
    auto fieldRead = [&](const char* name, int unit) {
        return WarmupSampler{name, unit, GL_RGBA32F, GL_LINEAR, fieldWidth, fieldHeight};
    };
    std::vector<WarmupSampler> merged;
    // Each element of the sampler array is listed under its own name. The names must keep pace
    // with kMergeSlots: a larger count would leave null names at the end.
    static const char* const kSlotNames[kMergeSlots] = {"slots[0]", "slots[1]", "slots[2]", "slots[3]", "slots[4]",
                                                        "slots[5]", "slots[6]", "slots[7]", "slots[8]"};
    for (int unit = 0; unit < kMergeSlots; ++unit)
        merged.push_back({kSlotNames[unit], unit, GL_RGBA32F, GL_LINEAR, answer.width, answer.height});
    // The slots take units 0 to kMergeSlots - 1, so the background gets the next one, unit 9 with
    // nine slots.
    merged.push_back(MatteRead("background", kMergeSlots, host));
    return {
        MattePass(kViewEvidenceFragment, {TensorRead("result", 0, network, network.output)}),
        MattePass(kCandidateFieldFragment, {fieldRead("evidence", 0), MatteRead("background", 1, host), FrameRead(2, host)}),
        MattePass(kCropMergeFragment, merged),
    };
}

WarmupSlice MatteWarmup::Advance(const FrameInput& frame, GLuint hostFramebuffer, int matteWidth, int matteHeight,
                                 bool person, bool background, bool people, const NetworkDescription& network,
                                 double sliceMs) {
    HostFormats host = asked;
    // The picture may fill only part of its texture: 1920 pixels with a maxU of 0.9375 lie in a
    // texture 2048 wide. The lower bound avoids a division by zero.
    host.inputWidth = static_cast<int>(std::lround(frame.width / std::max(frame.maxU, 1e-3f)));
    host.inputHeight = static_cast<int>(std::lround(frame.height / std::max(frame.maxV, 1e-3f)));
    host.matteWidth = matteWidth;
    host.matteHeight = matteHeight;
    // Textures of another kind of size are other programs to the driver.
    const bool resized = KeyOf(host) != KeyOf(asked);
    // The order must match the Part enum, since both arrays are indexed by it.
    const bool wanted[kPartCount] = {true, background, person, people};
    bool ask[kPartCount] = {false, false, false, false}, asking = false;
    for (int part = 0; part < kPartCount; ++part) {
        const bool requested = groups[part].Requested();
        // After a change of size, parts asked for earlier are asked for again even if this frame
        // does not want them.
        ask[part] = (wanted[part] && !requested) || (requested && resized);
        asking = asking || ask[part];
    }
    if (asking) {
        FindHostFormats(frame.texture, hostFramebuffer, host);
        asked = host;
        if (ask[kMatte]) groups[kMatte].Request(MatteWarmupPrograms(host, network));
        if (ask[kBackground]) groups[kBackground].Request(BackgroundWarmupPrograms(host));
        if (ask[kNetwork]) groups[kNetwork].Request(NetworkWarmupPrograms(network, host));
        if (ask[kPeople]) groups[kPeople].Request(PeopleWarmupPrograms(network, host, frame.width, frame.height));
    }
    // Runs on frames with no new request too, because earlier requests may take several slices to
    // finish.
    return AdvanceWarmup(sliceMs);
}

bool MatteWarmup::Failed() const {
    for (const WarmupGroup& group : groups)
        if (group.Failed()) return true;
    return false;
}

void MatteWarmup::Release() {
    for (WarmupGroup& group : groups) group.Release();
}

double WarmupSliceMs() {
    static const double slice = [] {
        const double byDefault = ffglqs::HostRendersOffline() ? 0.0 : 4.0;
        const char* text = std::getenv("VYR_ALPHA_WARM_UP_MS");
        if (!text || !*text) return byDefault;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // Only the start of the text has to be a number: "8ms" gives 8, while "abc" and "-1" fall
        // back to the default.
        return end != text && value >= 0.0 ? value : byDefault;
    }();
    return slice;
}

void DrawEmptyMatte(bool showMatte) {
    GLint viewport[4] = {0, 0, 0, 0}, scissor[4] = {0, 0, 0, 0};
    GLfloat clearColour[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor box, so the box is set to the viewport to
    // leave the rest of the framebuffer untouched.
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(0.0f, 0.0f, 0.0f, showMatte ? 1.0f : 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissorOn) glDisable(GL_SCISSOR_TEST);
}

}  // namespace matting
